// Which release of the game a folder holds, told by the sizes of its three
// programs. Shared by the game program and the launcher; reads no files.
#pragma once

#include <cstddef>

inline constexpr int GAMEVER_FILES = 3;
// The programs in the order of the sizes: INTRO.EXE, LM.EXE, KV.EXE.
extern const char* const gamever_file_names[GAMEVER_FILES];

// sizes: the byte sizes of the three programs, -1 for a missing file.
// True only for the supported release; otherwise false with a diagnosis in
// msg (cut to msg_size), in the short form or the long one.
bool gamever_check(const long sizes[GAMEVER_FILES], int short_form, char* msg, size_t msg_size);
