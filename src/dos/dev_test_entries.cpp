/*
 * Holds the one shared table of self-test entries, null until filled.
 */
#include "dos/dev_test_entries.h"

DevTestEntries dev_test_entries;
