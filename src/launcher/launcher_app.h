// The launcher's application object.
#pragma once

#include <wx/app.h>

class LauncherFrame;

class LauncherApp : public wxApp {
 public:
  bool OnInit() override;

 private:
  LauncherFrame* frame = nullptr;  // owned by the window tree
};
