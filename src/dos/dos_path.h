// The DOS path mapping: the single gate between the DOS programs' file names
// and host paths. A DOS path is cut into at most eight components that
// always stay inside the game folder ("..\" at the top does nothing, a
// drive and the DOS install directory are dropped); each component is then
// matched against the entries of the host folder ignoring case (the exact
// spelling first, then the byte-wise smallest match). No other code joins a
// DOS name onto a host path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// DOS error codes of the file services.
inline constexpr uint16_t DOSERR_INVALID_FUNCTION = 1;
inline constexpr uint16_t DOSERR_FILE_NOT_FOUND = 2;
inline constexpr uint16_t DOSERR_PATH_NOT_FOUND = 3;
inline constexpr uint16_t DOSERR_TOO_MANY_OPEN = 4;
inline constexpr uint16_t DOSERR_ACCESS_DENIED = 5;
inline constexpr uint16_t DOSERR_INVALID_HANDLE = 6;
inline constexpr uint16_t DOSERR_NO_MORE_FILES = 18;
inline constexpr uint16_t DOSERR_WRITE_FAULT = 29;  // data that could not be flushed to the disk
inline constexpr uint16_t DOSERR_READ_FAULT = 30;   // a read or seek the disk did not answer
inline constexpr uint16_t DOSERR_FILE_EXISTS = 80;

inline constexpr size_t DOS_PATH_COPY_MAX = 127;  // characters taken from a near path
inline constexpr size_t DOS_PATH_MAX = 255;       // characters the mapping looks at
inline constexpr int DOS_MAX_COMPONENTS = 8;
inline constexpr size_t DOS_COMPONENT_MAX = 63;
// The directory the DOS game was installed in; a path that starts with it
// means the game folder.
inline constexpr char DOS_INSTALL_DIR[] = "\\KESTROM\\VRNH";

// The NUL-terminated text at a near offset of the running program's data
// segment, at most 127 characters (the offset wraps inside the segment).
std::string dos_path_copy(uint16_t near_path);

// Splits a DOS path into its components inside the game folder; returns
// their number (0 for the folder itself) or -1 when a ninth component would
// be needed.
int dos_components(const char* path, std::string comps[DOS_MAX_COMPONENTS]);

// The entry of host folder dir called name, matched ignoring case (the
// exact spelling first, then the byte-wise smallest); its path with the
// entry's own spelling. A name the host could read as something else than a
// plain entry of dir (separators, ':', control characters, wildcards,
// trailing dots or blanks) matches nothing.
std::optional<std::string> find_in_dir(const std::string& dir, const std::string& name);

// Why a last component may not be created: 0 when it may; DOSERR_ACCESS_DENIED
// for a name the host would open as a device (COM1-COM9, LPT1-LPT9, CLOCK$,
// CONIN$, CONOUT$, with or without an extension); DOSERR_PATH_NOT_FOUND for
// control characters, : * ? " < > | and trailing dots or blanks.
uint16_t dos_create_refusal(const std::string& name);

// The host path of a DOS path, or none. Each component must match an entry
// of the folder reached so far; with create, a missing last component is
// appended in upper case (its folder must exist). No component, a path of
// more than eight, or a refused create give none; for a refused create the
// DOS error is stored in *refusal (left alone otherwise).
std::optional<std::string> dos_host_path(const char* path, bool create, uint16_t* refusal = nullptr);
