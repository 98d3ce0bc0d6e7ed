#pragma once
// What scripts see of the application constants.
//
//   AppFramework.AppConst               every member by its own name, readable and writable:
//     DebugMode IsOpenUpdate LuaByteCode                      booleans
//     PbxorKey AppName ExtName AssetDir Dependence_file LuaTempDir ConfName LuaPath PbPath
//     ResPath                                                 strings
//     DebugLuaDir DebugPbDir DebugResDir agent_name           strings, nil when not set
//     path2md5_Map md52path_Map        nil when not published, else a table from string to
//                                      string: reading gives a copy of the host's map, and
//                                      writing a table (or nil) replaces the host's map, so
//                                      a script that changes entries assigns the table back
//     FrameworkRoot                    read-only: the application data path + "/" + AppName
// A value of the wrong type raises "invalid value for property <name>: ..." and changes
// nothing.
namespace luart {
class LuaState;
}

namespace AppFramework {

void BindAppConst(luart::LuaState& state);

}  // namespace AppFramework
