// The launcher's window tests: the toolkit on the (virtual) display.
#include "kit/kit_launcher_wx.h"

int main(int argc, char** argv) { return kit::run_launcher_window_tests(argc, argv); }
