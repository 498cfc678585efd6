// vrnh-enhanced: plays the DOS game from the user's own installed copy.
#include "core/startup.h"

int main(int argc, char** argv) { return game_main(argc, argv); }
