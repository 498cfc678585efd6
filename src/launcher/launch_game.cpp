// Starting the game program: the toolkit's asynchronous process start.
#include <filesystem>
#include <vector>

#include <wx/log.h>
#include <wx/utils.h>

#include "launcher/launch_request.h"

// Checks the program, then hands its arguments, working folder and environment to wxExecute and
// returns without waiting for the game. On failure error holds text ready to show.
bool LaunchRequest::LaunchGame(std::string& error) const {
  if (std::string problem = ProgramProblem(); !problem.empty()) {
    error = problem;
    return false;
  }
  const std::vector<std::string> args = Arguments();
  std::vector<const char*> argv;
  // argv only borrows the strings' characters, so args must stay alive and unchanged until
  // wxExecute has returned.
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);

  wxExecuteEnv env;
  env.cwd = wxString::FromUTF8(WorkingFolder().c_str());
  wxEnvVariableHashMap launcherEnv;
  wxGetEnvMap(&launcherEnv);
  EnvMap current;
  for (const auto& [name, value] : launcherEnv) current[std::string(name.utf8_str())] = std::string(value.utf8_str());
  // An empty map lets the game inherit the launcher's environment.
  if (auto childEnv = Environment(current))
    for (const auto& [name, value] : *childEnv)
      env.env[wxString::FromUTF8(name.c_str())] = wxString::FromUTF8(value.c_str());

  long pid = 0;
  {
    // Silences wxWidgets' own log messages within this block; the caller gets the failure through
    // error instead.
    wxLogNull quiet;
    pid = wxExecute(argv.data(), wxEXEC_ASYNC, nullptr, &env);
  }
  // For an asynchronous start, 0 means that no process was made.
  if (pid == 0) {
    error = "Couldn't start " + std::filesystem::path(program).filename().string() + ".\n\n" +
            std::string(wxSysErrorMsgStr(wxSysErrorCode()).utf8_str());
    return false;
  }
  return true;
}
