/*
 * Reports whether OpenTrustedProgram accepts sPath; sReason receives whatever that call writes.
 */
#include "platform/TrustedPath.h"

#include "rights/TrustedProgram.h"

bool IsTrustedProgramPath(const std::string& sPath, std::string& sReason) {
    return OpenTrustedProgram(sPath, sReason).IsOpen();
}
