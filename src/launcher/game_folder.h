// The launcher's path helpers and the game-folder check as a plain function:
// which files the folder must hold, whether it holds the supported release,
// and the status line that follows. Files are found exactly as the game
// program finds them (core/name_match.h).
#pragma once

#include <string>

inline constexpr int kRequiredGameFileCount = 7;
extern const char* const RequiredGameFiles[kRequiredGameFileCount];

// A folder or program text as the launcher uses and stores it: a relative
// text is taken from base (the launcher's working folder), trailing
// separators are dropped (not the root's); an empty text stays empty.
std::string ResolvePathText(const std::string& text, const std::string& base);
std::string ResolvePathText(const std::string& text);  // base: the working folder
// Whether two paths name the same file, compared after lexical normalisation.
bool SamePath(const std::string& a, const std::string& b);
// Texts with a control character (a line break, a tab) can't be stored in
// the settings file.
bool HasControlChar(const std::string& text);

// Path of the game file in folder (exact spelling, else the byte-wise
// smallest spelling that matches ignoring case), or "" when there is none.
std::string FindGameFile(const std::string& folder, const char* name);
bool HasGameFile(const std::string& folder, const char* name);
// The first required file the folder lacks, or "" when it has all seven.
std::string MissingGameFile(const std::string& folder);
// "" when the folder holds the supported release, else the short diagnosis.
std::string ReleaseProblem(const std::string& folder);

// The launcher's own folder, the default game folder and program.
std::string LauncherFolder();
std::string DefaultGameFolder();
std::string DefaultProgram();
inline constexpr const char* kProgramName = "vrnh-enhanced";

struct FolderStatus {
  std::string text;           // the status line
  bool folderProblem = false;  // the folder can't be played
  bool iconShown = false;      // the warning icon
  bool playEnabled = false;
};
// Checks the texts of the folder and program boxes (resolved first).
FolderStatus CheckFolder(const std::string& folderText, const std::string& programText);
