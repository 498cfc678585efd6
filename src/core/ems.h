// The emulated EMS board.
#pragma once

void ems_init();
