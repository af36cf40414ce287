#pragma once
// The save-and-load round trip run by "--selftest-save".
//
// Not built yet: it reports failure, so the check never passes by accident.
bool RunSaveSelfTest();
