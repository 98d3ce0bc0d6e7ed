#pragma once
// What scripts see of the application constants.
//
//   AppFramework.AppConst               every member by its own name, readable and writable:
//     DebugMode IsOpenUpdate LuaByteCode                      booleans
//     PbxorKey AppName ExtName AssetDir Dependence_file LuaTempDir ConfName LuaPath PbPath
//     ResPath                                                 strings
//     DebugLuaDir DebugPbDir DebugResDir agent_name           strings, nil when not set
//     path2md5_Map md52path_Map        nil when not published, else a live view of the host's
//                                      map (string to string): m[k] reads, m[k] = v / nil
//                                      writes or removes in the host's map, #m counts,
//                                      pairs(m) walks; all O(1) a read. Assigning a table
//                                      replaces the host's map by a new one, a view shares
//                                      that view's map, nil clears it
//     FrameworkRoot                    read-only: the application data path + "/" + AppName
// A value of the wrong type raises "invalid value for property <name>: ..." and changes
// nothing.
namespace luart {
class LuaState;
}

namespace AppFramework {

void BindAppConst(luart::LuaState& state);

}  // namespace AppFramework
