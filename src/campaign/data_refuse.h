// How the shell's file readers and writers refuse a file: the message
// naming the file and its fault, and the shell stops. Apart so that a
// fuzz target can take the refusal as a result.
#pragma once

[[noreturn]] void data_file_refuse(const char* message);
