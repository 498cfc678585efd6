// The sound self-test against reference captures.
#pragma once

// Runs the DRO self-test; returns its exit status.
int snd_test_dro();
