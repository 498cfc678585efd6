/*
 * Turns the texts of the launcher's folder and program boxes into absolute paths and judges
 * whether the game can be started from them. CheckFolder drives the rest: it resolves both texts,
 * then looks for control characters, missing files and a wrong release, in that order, and stops
 * at the first problem. Files are looked up through one function, so the missing-file test and the
 * release test agree on spelling. Nothing is cached; each check reads the disk again.
 */
#include "launcher/game_folder.h"

#include <filesystem>
#include <system_error>

#include "core/gamever.h"
#include "core/name_match.h"

namespace fs = std::filesystem;

const char* const RequiredGameFiles[kRequiredGameFileCount] = {
    "INTRO.EXE", "LM.EXE", "KV.EXE", "COMMON1.KSV", "SHELL1.KSV", "SIM1.KSV", "SIM2.KSV",
};

std::string ResolvePathText(const std::string& text, const std::string& base) {
  // An empty text must not be joined with base, or an empty box would turn into the working folder
  // itself.
  if (text.empty()) return text;
  std::string p = fs::path(text).is_absolute() ? text : (fs::path(base) / text).string();
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string ResolvePathText(const std::string& text) {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ResolvePathText(text, ec ? std::string("/") : cwd.string());
}

// Works on the text alone, without the disk: "/a/b/../c/" and "/a/c" are the same, while a
// symbolic link and its target are not.
bool SamePath(const std::string& a, const std::string& b) {
  auto norm = [](const std::string& s) {
    std::string n = fs::path(s).lexically_normal().string();
    while (n.size() > 1 && n.back() == '/') n.pop_back();
    return n;
  };
  return norm(a) == norm(b);
}

bool HasControlChar(const std::string& text) {
  for (char c : text) {
    // Without the cast, bytes of 0x80 and above would be negative where char is signed, and UTF-8
    // names would count as control characters.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return true;
  }
  return false;
}

std::string FindGameFile(const std::string& folder, const char* name) {
  if (folder.empty()) return "";
  return name_match_find(folder, name).value_or("");
}

bool HasGameFile(const std::string& folder, const char* name) { return !FindGameFile(folder, name).empty(); }

// Goes through the table in order, so an empty folder text reports INTRO.EXE.
std::string MissingGameFile(const std::string& folder) {
  for (const char* name : RequiredGameFiles)
    if (!HasGameFile(folder, name)) return name;
  return "";
}

std::string ReleaseProblem(const std::string& folder) {
  long sizes[GAMEVER_FILES];
  for (int f = 0; f < GAMEVER_FILES; ++f) {
    // A file that is absent or whose size can't be read stays at -1, so gamever_check gets an
    // entry for every file.
    sizes[f] = -1;
    std::string path = FindGameFile(folder, gamever_file_names[f]);
    std::error_code ec;
    if (!path.empty()) {
      auto size = fs::file_size(path, ec);
      if (!ec) sizes[f] = static_cast<long>(size);
    }
  }
  char msg[512];
  if (gamever_check(sizes, 1, msg, sizeof msg)) return "";
  return msg;
}

std::string LauncherFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // When the link can't be read, the working folder stands in for the program's own.
  if (ec) return ResolvePathText(".");
  return exe.parent_path().string();
}

std::string DefaultGameFolder() { return (fs::path(LauncherFolder()) / "Game").string(); }
std::string DefaultProgram() { return (fs::path(LauncherFolder()) / kProgramName).string(); }

FolderStatus CheckFolder(const std::string& folderText, const std::string& programText) {
  FolderStatus st;
  const std::string folder = ResolvePathText(folderText);
  const std::string program = ResolvePathText(programText);
  std::error_code ec;
  // The control character test comes first, so such a name never reaches the disk. The error code
  // keeps is_regular_file from throwing.
  const bool programGood = !HasControlChar(program) && fs::is_regular_file(program, ec);

  // Folder problems come before program problems, and only they set folderProblem. A good folder
  // with an empty program box therefore shows the icon and disables play, but leaves folderProblem
  // false.
  if (HasControlChar(folder)) {
    st.text = "The folder's name contains a control character (such as a line break); it can't be used.";
    st.folderProblem = true;
  } else if (std::string missing = MissingGameFile(folder); !missing.empty()) {
    st.text = "This folder needs the game's files: " + missing + " is missing.";
    st.folderProblem = true;
  } else if (std::string problem = ReleaseProblem(folder); !problem.empty()) {
    st.text = problem;
    st.folderProblem = true;
  } else if (HasControlChar(program)) {
    st.text = "The program's name contains a control character (such as a line break); it can't be used.";
  } else if (programGood) {
    st.text = "Found the game's files.";
  } else if (program.empty()) {
    st.text = std::string("The Program box is empty: choose ") + kProgramName + ".";
  } else {
    st.text = fs::path(program).filename().string() + " isn't there.";
  }
  st.iconShown = st.folderProblem || !programGood;
  st.playEnabled = programGood && !st.folderProblem;
  return st;
}
