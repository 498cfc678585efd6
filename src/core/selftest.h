// The developer self-tests run inside the emulated machine.
#pragma once

// -1 when VRNH_TEST chooses no test; a chosen test ends the process with its
// status and never returns.
int platform_dev_test();

// The dispatcher's body. It needs the DOS layer (volumes, chunks), which
// lies above this folder: the DOS layer fills the pointer from a static
// initialiser. Null: no test is ever chosen.
using platform_dev_test_fn = int (*)();
extern platform_dev_test_fn platform_dev_test_body;
