// The simulated fingerprint SDK's exported functions (C linkage). All return
// 0 (or a quality >= 0) on success and a negative code on failure:
//   -1 not initialised, -2 bad argument / buffer too small, -3 bad template,
//   -4 unknown sensor, -5 not capturing.
//
// Sensor: the folder named by "Folder=" in section [Sensor] of "GrFinger.ini"
// beside the library ("Id=" names the sensor, default "SIM0"). While the
// folder exists the sensor counts as plugged in (status event 21; 20 when
// it goes). While capturing, every "*.pgm" file in it (binary greyscale,
// P5, max value up to 255), taken in name order, is one capture: it is read,
// removed and handed to the image callback. Callbacks come from the SDK's
// own thread, never after FpCapFinalize returned.
#pragma once

#define FP_EXPORT extern "C" __attribute__((visibility("default")))

typedef void (*FpStatusCallback)(const char* sensorId, int event);
typedef void (*FpImageCallback)(const char* sensorId, unsigned int width, unsigned int height,
                                const unsigned char* raw, int resolution);

FP_EXPORT int FpInitialize(void);
FP_EXPORT int FpFinalize(void);
FP_EXPORT int FpCapInitialize(FpStatusCallback status);
FP_EXPORT int FpCapFinalize(void);
FP_EXPORT int FpCapStartCapture(const char* sensorId, FpImageCallback image);
FP_EXPORT int FpCapStopCapture(const char* sensorId);
// Quality: 0 low, 1 medium, 2 high. *size: in the buffer's capacity, out the
// template's length.
FP_EXPORT int FpExtract(const unsigned char* raw, unsigned int width, unsigned int height, int resolution,
                        unsigned char* tpl, int* size);
FP_EXPORT int FpIdentifyPrepare(const unsigned char* tpl, int size);
// Score 0..200 against the prepared template: the same image 200, unrelated
// images near 0.
FP_EXPORT int FpIdentify(const unsigned char* tpl, int size, int* score);
// Standard Base64 with padding; *outSize: in the capacity, out the length.
FP_EXPORT int FpEncodeBase64(const unsigned char* in, int size, char* out, int* outSize);
FP_EXPORT int FpDecodeBase64(const char* in, int size, unsigned char* out, int* outSize);
