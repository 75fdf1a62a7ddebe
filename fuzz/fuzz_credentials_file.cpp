// The device server's credentials file reader, on any bytes.

#include "Credentials.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QString error;
    const auto credentials = seiran::server::parseCredentialsFile(
        QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), &error);
    if (!credentials && error.isEmpty())
        __builtin_trap(); // a refusal always says why
    return 0;
}
