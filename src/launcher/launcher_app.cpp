/*
 * Names the application, then creates and shows its frame; a failed base start-up ends the
 * program.
 */
#include "launcher/launcher_app.h"

#include "launcher/launcher_frame.h"
#include "launcher/launcher_widgets.h"

bool LauncherApp::OnInit() {
  SetAppName(kAppName);
  SetVendorName("vrnh");
  if (!wxApp::OnInit()) return false;
  frame = new LauncherFrame;
  frame->Show();
  return true;
}
