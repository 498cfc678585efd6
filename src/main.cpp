// vrnh-enhanced: plays the DOS game from the user's own installed copy.
#include "startup.h"

int main(int argc, char** argv) { return game_main(argc, argv); }
