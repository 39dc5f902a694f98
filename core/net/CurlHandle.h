#pragma once

#include <curl/curl.h>
#include <memory>

// An easy handle of libcurl that cleans itself up; the library is set up once per process before the first.
struct TCurlDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using TCurlHandle = std::unique_ptr<CURL, TCurlDeleter>;

// A new handle, empty when libcurl cannot make one.
TCurlHandle NewCurlHandle();
