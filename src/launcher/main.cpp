// Entry point of the launcher "Varnholt Enhanced".
#include <wx/app.h>
#include <wx/debug.h>
#include <wx/log.h>

#include "launcher/launcher_app.h"

wxIMPLEMENT_APP_NO_MAIN(LauncherApp);

int main(int argc, char** argv) {
  wxSetAssertHandler(nullptr);  // toolkit assertions are not reported
  wxLog::SetLogLevel(wxLOG_Info);
  return wxEntry(argc, argv);
}
