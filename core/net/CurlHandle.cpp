/*
 * Makes libcurl easy handles, setting up the library once per process first.
 */
#include "net/CurlHandle.h"

#include <mutex>

TCurlHandle NewCurlHandle() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return TCurlHandle(curl_easy_init());
}
