#pragma once

#include <string>

// A name whose extension is ".pdf", in any case.
bool IsPdfName(const std::string& path);

// A JPEG name: ".jpg", ".jpeg" or ".jpe", in any case.
bool IsJpegName(const std::string& path);
