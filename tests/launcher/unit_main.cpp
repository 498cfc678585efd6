// The launcher's unit tests run with the toolkit's base library started.
#include "kit/kit_launcher_wx.h"

int main(int argc, char** argv) { return kit::run_launcher_unit_tests(argc, argv); }
