// The files the utility works on and the limit on the target's size: one home for both
// builds and the tests. Names are DOS names (8.3, upper case); the Linux build looks them
// up in the target's directory.
#pragma once

#include <stdint.h>

// The resident program's executable, whose settings block is edited.
const char kTargetName[] = "QM.EXE";
// The previous target, kept by every completed Write.
const char kBackupName[] = "QM.BAK";
// The edited image is written here first and takes the target's place once complete.
const char kTemporaryName[] = "QM.$$$";
// The name through which "QM.BAK" changes hands during the Write: the earlier backup waits
// here while the previous target takes the backup's name, until the target is replaced (on
// Linux the new backup is also made here first). A name of the Write's own, like
// kTemporaryName.
const char kBackupSwapName[] = "QM.BK$";

// Largest target the utility loads, in bytes; the one heap block holds it whole.
const uint16_t kLargestTarget = 20000;
