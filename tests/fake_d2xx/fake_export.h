#pragma once
// How the fake D2XX libraries export a function: under its plain C name, as
// the vendor's libraries do (the 64-bit Windows DLL has no decoration).
#if defined(_WIN32)
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif
