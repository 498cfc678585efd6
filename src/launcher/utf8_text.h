// Text between the settings' UTF-8 strings and the toolkit's strings.
#pragma once

#include <string>

#include <wx/string.h>

inline wxString FromUtf8(const std::string& s) { return wxString::FromUTF8(s.c_str()); }
inline std::string ToUtf8(const wxString& s) { return std::string(s.utf8_str()); }
