// The refusal of a name clash, in the words of both builds.
#include "app/name_clash.h"

#include "app/flow.h"
#include "runtime/system.h"
#include "runtime/write_reasons.h"

int refuse_name_clash(const char* dos_name, const char* names) {
    // Written piece by piece: the names may be longer than any message buffer.
    sys_write_error(dos_name);
    sys_write_error(": ");
    sys_write_error(kSeveralNamesReason);
    sys_write_error(", nothing touched\n");
    sys_write_error(names);
    sys_write_error(": ");
    sys_write_error(kSameDosNameReason);
    sys_write_error("\n");
    return kFailureStatus;
}
