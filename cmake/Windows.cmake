# The program's manifest is a resource (windres).
enable_language(RC)
# Libraries of the Windows cross build, as tools/windows-deps.sh leaves them in build/windows/deps,
# and the Linux build's embedding tool (the generator runs on the build machine).
set(KOVRA_WINDOWS_DEPS ${CMAKE_SOURCE_DIR}/build/windows/deps)
foreach(stamp nlohmann-json googletest brotli webview2)
  if(NOT EXISTS ${KOVRA_WINDOWS_DEPS}/${stamp}.version)
    message(FATAL_ERROR "${stamp} is missing from ${KOVRA_WINDOWS_DEPS}: run tools/windows-deps.sh (make windows does)")
  endif()
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${KOVRA_WINDOWS_DEPS}/include)

# Brotli: the decoder for the program, the encoder for the serving tests' own tables.
add_library(kovra_brotli_common STATIC IMPORTED)
set_target_properties(kovra_brotli_common PROPERTIES
  IMPORTED_LOCATION ${KOVRA_WINDOWS_DEPS}/lib/libbrotlicommon-static.a
  INTERFACE_INCLUDE_DIRECTORIES ${KOVRA_WINDOWS_DEPS}/include)
foreach(part dec enc)
  add_library(kovra_brotli_${part} STATIC IMPORTED)
  set_target_properties(kovra_brotli_${part} PROPERTIES
    IMPORTED_LOCATION ${KOVRA_WINDOWS_DEPS}/lib/libbrotli${part}-static.a
    INTERFACE_LINK_LIBRARIES kovra_brotli_common)
endforeach()
set(KOVRA_BROTLI_DECODER kovra_brotli_dec)
set(KOVRA_BROTLI_ENCODER kovra_brotli_enc)

# The WebView2 SDK's headers, as system headers (they carry MSVC pragmas), with the one header name
# mingw-w64 spells differently; the loader DLL ships beside the program.
add_library(kovra_webview2_sdk INTERFACE IMPORTED)
set_target_properties(kovra_webview2_sdk PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
  "${KOVRA_WINDOWS_DEPS}/webview2/include;${CMAKE_SOURCE_DIR}/cmake/webview2-mingw")
set(KOVRA_WEBVIEW2_LOADER ${KOVRA_WINDOWS_DEPS}/webview2/x64/WebView2Loader.dll)

set(GTest_DIR ${KOVRA_WINDOWS_DEPS}/lib/cmake/GTest CACHE PATH "GoogleTest built for Windows")

set(KOVRA_EMBED "" CACHE FILEPATH "The Linux build's kovra_embed")
if(NOT EXISTS "${KOVRA_EMBED}")
  message(FATAL_ERROR "KOVRA_EMBED must name the Linux build's kovra_embed (make windows builds it)")
endif()

# The program's version information, included by src/platform/win/kovra.rc.
configure_file(${CMAKE_SOURCE_DIR}/src/platform/win/kovra_version.rc.in ${CMAKE_BINARY_DIR}/generated/kovra_version.rc @ONLY)
