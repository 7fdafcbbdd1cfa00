// Build settings: fixed when the installer is built; every step takes them from here.
#pragma once

#ifndef TVL_DEV_PHONE
#define TVL_DEV_PHONE "+7 900 000-00-00"
#endif

namespace tvl {

inline constexpr const char* appName = "Тавлора";
inline constexpr const char* dirName = "Tavlora-Kit";
inline constexpr const char* regName = "Tavlora";
inline constexpr const char* portsText = "8082 и 8445";
inline constexpr const char* pyVersion = "3.15.2";
inline constexpr const char* appVersion = "2026.12";
inline constexpr const char* publisher = "Квендарь";
inline constexpr const char* devPhone = TVL_DEV_PHONE;

}  // namespace tvl
