/* Settings of the stand-in telematics module, shared by its units. */
#pragma once
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MOXEGK_EXPORT __attribute__((visibility("default")))

/* The value of key in section of "moxegk.ini" beside the library; 1 when found. */
int MoxEgkReadSetting(const char* section, const char* key, char* value, size_t size);
/* The folder of this library (no trailing "/"); 1 when known. */
int MoxEgkPluginDir(char* dir, size_t size);

#ifdef __cplusplus
}
#endif
