// Finding a file of a folder by a plain name, the way the game folder is
// searched: the exact spelling first, then the byte-wise smallest spelling
// that matches ignoring ASCII case. Shared by the game program's host and
// the launcher's folder check, so both find the same file; uses no SDL.
#pragma once

#include <optional>
#include <string>

// A single plain file name: not empty, no separator, no drive, not "." or "..".
bool name_match_plain(const char* name);

// True when a and b are equal ignoring the case of ASCII letters.
bool name_match_same(const std::string& a, const char* b);

// Full path (folder joined with the spelling found) of the file called name
// in folder, or nothing when no entry of the folder matches. The exact
// spelling wins when it exists; otherwise the byte-wise smallest entry name
// that matches ignoring case, so the choice does not depend on the order of
// the folder's listing.
// A folder's listing is kept between calls while the folder's modification
// time stays as it was (and lay well before the listing was read).
std::optional<std::string> name_match_find(const std::string& folder, const char* name);

// Drops every kept listing: called whenever this program creates, renames
// or removes a file, so that a file system that does not move a folder's
// time on such changes still sees them.
void name_match_forget();
