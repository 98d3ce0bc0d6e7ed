# Third-party libraries, all from Debian packages (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)
find_package(LibLZMA REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(CURL REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_package(nlohmann_json 3 REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Protobuf REQUIRED)
find_package(GTest)
find_package(benchmark QUIET)

# Debian's Lua C modules for Lua 5.1, linked statically: they carry no Lua VM of their own
# and bind to LuaJIT's Lua 5.1 C interface.
set(GH_LUA51_MODULE_DIR /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE})
add_library(gh_lua_thirdparty INTERFACE)
foreach(m cjson lpeg bitop socket mime)
  find_library(GH_LUA51_${m} NAMES liblua5.1-${m}.a PATHS ${GH_LUA51_MODULE_DIR} REQUIRED)
  target_link_libraries(gh_lua_thirdparty INTERFACE ${GH_LUA51_${m}})
endforeach()
target_include_directories(gh_lua_thirdparty SYSTEM INTERFACE /usr/include/lua5.1)
target_link_libraries(gh_lua_thirdparty INTERFACE PkgConfig::LUAJIT)

# 2D physics of the stand-in engine and Unicode classes and case for text.
find_package(box2d REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
