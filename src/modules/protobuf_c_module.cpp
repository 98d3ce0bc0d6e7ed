// The `protobuf_c` Lua module: protocol-buffer messages by type name, from descriptor sets
// registered at run time. libprotobuf does all the wire work: a DescriptorPool holds the
// registered files and a DynamicMessageFactory makes messages of their types; this file only
// moves values between Lua tables and message reflection. The API is documented in
// lua_modules.h.
//
// Error handling: conversion problems are thrown as C++ exceptions and turned into a Lua error
// by `guarded`, after every C++ object of the call has been destroyed. The Lua calls made
// during a conversion use raw access only (no metamethods run), so the only Lua error they can
// raise is a memory error.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "modules/lua_int64.h"
#include "modules/lua_modules.h"
#include "platform/lua/error_boundary.h"

namespace {

namespace gp = google::protobuf;
using gh::luamod::IntStatus;

constexpr const char* kRegistryType = "gh.protobuf_c.registry";
constexpr int kMaxDepth = 100;  // the same limit libprotobuf applies when parsing

struct Registry {
  gp::DescriptorPool pool;
  gp::DynamicMessageFactory factory{&pool};  // destroyed before the pool it points to
};

class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Registry* registryOf(lua_State* L) {
  return *static_cast<Registry**>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Runs `body` inside the error boundary; a C++ exception becomes a Lua error carrying
// "protobuf_c.<name>: <what>". libprotobuf's own log lines (text that is not UTF-8 in a string
// field, ...) are silenced meanwhile: they would go to standard error beside the host's log,
// and what they report reaches the script as the call's result or error.
template <class Body>
int guarded(lua_State* L, const char* name, Body&& body) {
  const int n = luart::Guarded(L, [&] {
    const gp::LogSilencer quiet;
    return body();
  });
  if (n >= 0) return n;
  lua_pushfstring(L, "protobuf_c.%s: %s", name, lua_tostring(L, -1));
  return lua_error(L);
}

const gp::Descriptor* findType(const Registry& reg, const char* name) {
  std::string full = name;
  if (!full.empty() && full[0] == '.') full.erase(0, 1);
  const gp::Descriptor* type = reg.pool.FindMessageTypeByName(full);
  if (type == nullptr) throw ConvertError("unknown message type '" + full + "'");
  return type;
}

bool validUtf8(const char* s, size_t len) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  size_t i = 0;
  while (i < len) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    uint32_t cp;
    if (c >= 0xc2 && c <= 0xdf) {
      extra = 1;
      cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
      extra = 2;
      cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (len - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((p[i + k] & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3f);
    }
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) ||
        (extra == 3 && (cp < 0x10000 || cp > 0x10ffff))) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

// ---- Lua table -> message -------------------------------------------------------------------

class Encoder {
 public:
  Encoder(lua_State* L, Registry& reg) : L_(L), reg_(reg) {}

  // Fills `msg` from the table at absolute index `idx`.
  void fill(gp::Message* msg, int idx, int depth) {
    const gp::Descriptor* type = msg->GetDescriptor();
    if (lua_type(L_, idx) != LUA_TTABLE)
      fail(std::string("table expected for message '") + type->full_name() + "', got " +
           luaL_typename(L_, idx));
    if (depth > kMaxDepth) fail("messages nested deeper than " + std::to_string(kMaxDepth) + " levels");
    room(3);
    const gp::Reflection* refl = msg->GetReflection();
    lua_pushnil(L_);
    while (lua_next(L_, idx) != 0) {
      if (lua_type(L_, -2) != LUA_TSTRING) {
        fail(std::string("field names must be strings, got a ") + luaL_typename(L_, -2) +
             " key in message '" + type->full_name() + "'");
      }
      size_t len = 0;
      const char* key = lua_tolstring(L_, -2, &len);
      const std::string name(key, len);
      const gp::FieldDescriptor* field = type->FindFieldByName(name);
      if (field == nullptr) fail("unknown field '" + name + "' in message '" + type->full_name() + "'");
      path_.push_back(name);
      const int value = lua_gettop(L_);
      if (const gp::OneofDescriptor* oneof = field->real_containing_oneof();
          oneof != nullptr && refl->HasOneof(*msg, oneof)) {
        fail("fields '" + refl->GetOneofFieldDescriptor(*msg, oneof)->name() + "' and '" + name +
             "' of oneof '" + oneof->name() + "' are both set");
      }
      if (field->is_map()) {
        fillMap(msg, field, value, depth);
      } else if (field->is_repeated()) {
        fillRepeated(msg, field, value, depth);
      } else {
        setValue(msg, field, value, depth, false);
      }
      path_.pop_back();
      lua_pop(L_, 1);
    }
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    if (path_.empty()) throw ConvertError(what);
    std::string where;
    for (const std::string& part : path_) {
      if (!where.empty() && part[0] != '[') where += '.';
      where += part;
    }
    throw ConvertError("field '" + where + "': " + what);
  }

  void room(int slots) {
    if (!lua_checkstack(L_, slots)) fail("Lua stack overflow");
  }

  // Text for a table key in a path: numbers and booleans as written, strings in quotes.
  std::string keyText(int idx) const {
    switch (lua_type(L_, idx)) {
      case LUA_TNUMBER: {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.17g", lua_tonumber(L_, idx));
        return buf;
      }
      case LUA_TBOOLEAN: return lua_toboolean(L_, idx) ? "true" : "false";
      case LUA_TSTRING: {
        size_t len = 0;
        const char* s = lua_tolstring(L_, idx, &len);  // a string already: not converted
        return "\"" + std::string(s, len) + "\"";
      }
      default: return luaL_typename(L_, idx);
    }
  }

  void fillRepeated(gp::Message* msg, const gp::FieldDescriptor* field, int idx, int depth) {
    if (lua_type(L_, idx) != LUA_TTABLE)
      fail(std::string("array table expected for repeated field, got ") + luaL_typename(L_, idx));
    // Only keys 1..n: anything else would be silently dropped.
    room(3);
    size_t count = 0;
    double maxKey = 0;
    lua_pushnil(L_);
    while (lua_next(L_, idx) != 0) {
      lua_pop(L_, 1);
      const double k = lua_type(L_, -1) == LUA_TNUMBER ? lua_tonumber(L_, -1) : 0;
      if (!(k >= 1) || std::trunc(k) != k)
        fail("array table expected for repeated field, got key " + keyText(-1));
      ++count;
      if (k > maxKey) maxKey = k;
    }
    if (maxKey != static_cast<double>(count)) fail("array table expected for repeated field, got holes");
    for (size_t i = 1; i <= count; ++i) {
      path_.push_back("[" + std::to_string(i) + "]");
      lua_rawgeti(L_, idx, static_cast<int>(i));
      setValue(msg, field, lua_gettop(L_), depth, true);
      lua_pop(L_, 1);
      path_.pop_back();
    }
  }

  void fillMap(gp::Message* msg, const gp::FieldDescriptor* field, int idx, int depth) {
    if (lua_type(L_, idx) != LUA_TTABLE)
      fail(std::string("table expected for map field, got ") + luaL_typename(L_, idx));
    const gp::Descriptor* entryType = field->message_type();
    const gp::FieldDescriptor* keyField = entryType->map_key();
    const gp::FieldDescriptor* valueField = entryType->map_value();
    room(3);
    lua_pushnil(L_);
    while (lua_next(L_, idx) != 0) {
      path_.push_back("[" + keyText(-2) + "]");
      gp::Message* entry = msg->GetReflection()->AddMessage(msg, field, &reg_.factory);
      const int value = lua_gettop(L_);
      setValue(entry, keyField, value - 1, depth + 1, false);
      setValue(entry, valueField, value, depth + 1, false);
      path_.pop_back();
      lua_pop(L_, 1);
    }
  }

  uint64_t integer(int idx, bool isSigned, int bits) {
    uint64_t out = 0;
    const IntStatus status = gh::luamod::readInteger(L_, idx, isSigned, bits, out);
    if (status != IntStatus::Ok) {
      char reason[96];
      fail(gh::luamod::describeIntStatus(status, L_, idx, isSigned, bits, reason, sizeof reason));
    }
    return out;
  }

  double number(int idx) {
    if (lua_type(L_, idx) != LUA_TNUMBER) fail(std::string("number expected, got ") + luaL_typename(L_, idx));
    return lua_tonumber(L_, idx);
  }

  int enumNumber(const gp::FieldDescriptor* field, int idx) {
    const gp::EnumDescriptor* type = field->enum_type();
    if (lua_type(L_, idx) == LUA_TSTRING) {
      const gp::EnumValueDescriptor* value = type->FindValueByName(lua_tostring(L_, idx));
      if (value == nullptr)
        fail("unknown value '" + std::string(lua_tostring(L_, idx)) + "' for enum '" + type->full_name() +
             "'");
      return value->number();
    }
    if (lua_type(L_, idx) != LUA_TNUMBER)
      fail(std::string("enum name or number expected, got ") + luaL_typename(L_, idx));
    const auto number = static_cast<int32_t>(integer(idx, true, 32));
    // A proto2 enum is closed: a number it does not define cannot be stored in the field.
    if (type->file()->syntax() == gp::FileDescriptor::SYNTAX_PROTO2 &&
        type->FindValueByNumber(number) == nullptr) {
      fail("unknown value " + std::to_string(number) + " for enum '" + type->full_name() + "'");
    }
    return number;
  }

  std::string text(const gp::FieldDescriptor* field, int idx) {
    if (lua_type(L_, idx) != LUA_TSTRING) fail(std::string("string expected, got ") + luaL_typename(L_, idx));
    size_t len = 0;
    const char* s = lua_tolstring(L_, idx, &len);
    if (field->type() == gp::FieldDescriptor::TYPE_STRING &&
        field->file()->syntax() == gp::FileDescriptor::SYNTAX_PROTO3 && !validUtf8(s, len)) {
      fail("string is not valid UTF-8 (use a bytes field for raw bytes)");
    }
    return std::string(s, len);
  }

  // Sets a singular field, or appends to a repeated one, from the value at `idx`.
  void setValue(gp::Message* msg, const gp::FieldDescriptor* field, int idx, int depth, bool add) {
    const gp::Reflection* r = msg->GetReflection();
    using CT = gp::FieldDescriptor::CppType;
    switch (field->cpp_type()) {
      case CT::CPPTYPE_INT32: {
        const auto v = static_cast<int32_t>(integer(idx, true, 32));
        add ? r->AddInt32(msg, field, v) : r->SetInt32(msg, field, v);
        break;
      }
      case CT::CPPTYPE_INT64: {
        const auto v = static_cast<int64_t>(integer(idx, true, 64));
        add ? r->AddInt64(msg, field, v) : r->SetInt64(msg, field, v);
        break;
      }
      case CT::CPPTYPE_UINT32: {
        const auto v = static_cast<uint32_t>(integer(idx, false, 32));
        add ? r->AddUInt32(msg, field, v) : r->SetUInt32(msg, field, v);
        break;
      }
      case CT::CPPTYPE_UINT64: {
        const uint64_t v = integer(idx, false, 64);
        add ? r->AddUInt64(msg, field, v) : r->SetUInt64(msg, field, v);
        break;
      }
      case CT::CPPTYPE_DOUBLE: {
        const double v = number(idx);
        add ? r->AddDouble(msg, field, v) : r->SetDouble(msg, field, v);
        break;
      }
      case CT::CPPTYPE_FLOAT: {
        const double d = number(idx);
        if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
          fail("value out of range for float");
        const auto v = static_cast<float>(d);
        add ? r->AddFloat(msg, field, v) : r->SetFloat(msg, field, v);
        break;
      }
      case CT::CPPTYPE_BOOL: {
        if (lua_type(L_, idx) != LUA_TBOOLEAN)
          fail(std::string("boolean expected, got ") + luaL_typename(L_, idx));
        const bool v = lua_toboolean(L_, idx) != 0;
        add ? r->AddBool(msg, field, v) : r->SetBool(msg, field, v);
        break;
      }
      case CT::CPPTYPE_ENUM: {
        const int v = enumNumber(field, idx);
        add ? r->AddEnumValue(msg, field, v) : r->SetEnumValue(msg, field, v);
        break;
      }
      case CT::CPPTYPE_STRING: {
        std::string v = text(field, idx);
        add ? r->AddString(msg, field, std::move(v)) : r->SetString(msg, field, std::move(v));
        break;
      }
      case CT::CPPTYPE_MESSAGE: {
        if (lua_type(L_, idx) != LUA_TTABLE)
          fail(std::string("table expected, got ") + luaL_typename(L_, idx));
        gp::Message* sub =
            add ? r->AddMessage(msg, field, &reg_.factory) : r->MutableMessage(msg, field, &reg_.factory);
        fill(sub, idx, depth + 1);
        break;
      }
    }
  }

  lua_State* L_;
  Registry& reg_;
  std::vector<std::string> path_;
};

// ---- message -> Lua table -------------------------------------------------------------------

class Decoder {
 public:
  Decoder(lua_State* L, Registry& reg) : L_(L), reg_(reg) {}

  // Pushes a table with the fields that are present in `msg`.
  void push(const gp::Message& msg) {
    if (!lua_checkstack(L_, 6)) throw ConvertError("Lua stack overflow");
    const gp::Reflection* r = msg.GetReflection();
    std::vector<const gp::FieldDescriptor*> fields;
    r->ListFields(msg, &fields);
    lua_createtable(L_, 0, static_cast<int>(fields.size()));
    for (const gp::FieldDescriptor* field : fields) {
      if (field->is_extension()) continue;
      if (field->is_map()) {
        const int n = r->FieldSize(msg, field);
        const gp::FieldDescriptor* keyField = field->message_type()->map_key();
        const gp::FieldDescriptor* valueField = field->message_type()->map_value();
        lua_createtable(L_, 0, n);
        for (int i = 0; i < n; ++i) {
          const gp::Message& entry = r->GetRepeatedMessage(msg, field, i);
          pushValue(entry, keyField, -1);
          pushValue(entry, valueField, -1);
          lua_rawset(L_, -3);
        }
      } else if (field->is_repeated()) {
        const int n = r->FieldSize(msg, field);
        lua_createtable(L_, n, 0);
        for (int i = 0; i < n; ++i) {
          pushValue(msg, field, i);
          lua_rawseti(L_, -2, i + 1);
        }
      } else {
        pushValue(msg, field, -1);
      }
      lua_setfield(L_, -2, field->name().c_str());
    }
  }

 private:
  // Pushes a singular field (index < 0) or one element of a repeated field.
  void pushValue(const gp::Message& msg, const gp::FieldDescriptor* field, int index) {
    const gp::Reflection* r = msg.GetReflection();
    const bool one = index < 0;
    using CT = gp::FieldDescriptor::CppType;
    switch (field->cpp_type()) {
      case CT::CPPTYPE_INT32:
        lua_pushnumber(L_, one ? r->GetInt32(msg, field) : r->GetRepeatedInt32(msg, field, index));
        break;
      case CT::CPPTYPE_INT64:
        gh::luamod::pushInt64(L_, one ? r->GetInt64(msg, field) : r->GetRepeatedInt64(msg, field, index));
        break;
      case CT::CPPTYPE_UINT32:
        lua_pushnumber(L_, one ? r->GetUInt32(msg, field) : r->GetRepeatedUInt32(msg, field, index));
        break;
      case CT::CPPTYPE_UINT64:
        gh::luamod::pushUInt64(L_, one ? r->GetUInt64(msg, field) : r->GetRepeatedUInt64(msg, field, index));
        break;
      case CT::CPPTYPE_DOUBLE:
        lua_pushnumber(L_, one ? r->GetDouble(msg, field) : r->GetRepeatedDouble(msg, field, index));
        break;
      case CT::CPPTYPE_FLOAT:
        lua_pushnumber(L_, one ? r->GetFloat(msg, field) : r->GetRepeatedFloat(msg, field, index));
        break;
      case CT::CPPTYPE_BOOL:
        lua_pushboolean(L_, one ? r->GetBool(msg, field) : r->GetRepeatedBool(msg, field, index));
        break;
      case CT::CPPTYPE_ENUM: {
        const int number = one ? r->GetEnumValue(msg, field) : r->GetRepeatedEnumValue(msg, field, index);
        const gp::EnumValueDescriptor* value = field->enum_type()->FindValueByNumber(number);
        if (value != nullptr) {
          lua_pushlstring(L_, value->name().data(), value->name().size());
        } else {
          lua_pushnumber(L_, number);
        }
        break;
      }
      case CT::CPPTYPE_STRING: {
        std::string scratch;
        const std::string& s = one ? r->GetStringReference(msg, field, &scratch)
                                   : r->GetRepeatedStringReference(msg, field, index, &scratch);
        lua_pushlstring(L_, s.data(), s.size());
        break;
      }
      case CT::CPPTYPE_MESSAGE:
        push(one ? r->GetMessage(msg, field, &reg_.factory) : r->GetRepeatedMessage(msg, field, index));
        break;
    }
  }

  lua_State* L_;
  Registry& reg_;
};

// ---- registration ---------------------------------------------------------------------------

class CollectErrors : public gp::DescriptorPool::ErrorCollector {
 public:
  void AddError(const std::string& filename, const std::string& element, const gp::Message*, ErrorLocation,
                const std::string& message) override {
    if (!text.empty()) text += "; ";
    text += element.empty() ? message : element + ": " + message;
    (void)filename;
  }
  std::string text;
};

class SetBuilder {
 public:
  SetBuilder(Registry& reg, const gp::FileDescriptorSet& set) : reg_(reg) {
    for (const gp::FileDescriptorProto& file : set.file()) {
      if (!files_.emplace(file.name(), &file).second)
        throw ConvertError("the set holds file '" + file.name() + "' twice");
    }
  }

  int buildAll(const gp::FileDescriptorSet& set) {
    for (const gp::FileDescriptorProto& file : set.file()) build(file);
    return added_;
  }

 private:
  void build(const gp::FileDescriptorProto& file) {
    if (done_.count(file.name()) != 0) return;
    if (!visiting_.insert(file.name()).second)
      throw ConvertError("import cycle through '" + file.name() + "'");
    for (const std::string& dep : file.dependency()) {
      if (auto it = files_.find(dep); it != files_.end()) {
        build(*it->second);
      } else if (reg_.pool.FindFileByName(dep) == nullptr) {
        throw ConvertError("'" + file.name() + "' imports '" + dep +
                           "', which is neither in the set nor registered (use protoc --include_imports)");
      }
    }
    const bool existed = reg_.pool.FindFileByName(file.name()) != nullptr;
    CollectErrors errors;
    if (reg_.pool.BuildFileCollectingErrors(file, &errors) == nullptr) {
      throw ConvertError("cannot register '" + file.name() + "': " + errors.text);
    }
    if (!existed) ++added_;
    visiting_.erase(file.name());
    done_.insert(file.name());
  }

  Registry& reg_;
  std::map<std::string, const gp::FileDescriptorProto*> files_;
  std::set<std::string> visiting_;
  std::set<std::string> done_;
  int added_ = 0;
};

// ---- module functions -----------------------------------------------------------------------

int pcRegister(lua_State* L) {
  luaL_checktype(L, 1, LUA_TSTRING);
  size_t len = 0;
  const char* bytes = lua_tolstring(L, 1, &len);
  Registry* reg = registryOf(L);
  return guarded(L, "register", [&] {
    if (len > static_cast<size_t>(INT_MAX)) throw ConvertError("descriptor set too large");
    gp::FileDescriptorSet set;
    if (!set.ParseFromArray(bytes, static_cast<int>(len))) throw ConvertError("malformed FileDescriptorSet");
    SetBuilder builder(*reg, set);
    lua_pushnumber(L, builder.buildAll(set));
    return 1;
  });
}

int pcEncode(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  luaL_checktype(L, 2, LUA_TTABLE);
  Registry* reg = registryOf(L);
  return guarded(L, "encode", [&] {
    const gp::Descriptor* type = findType(*reg, name);
    std::unique_ptr<gp::Message> msg(reg->factory.GetPrototype(type)->New());
    Encoder(L, *reg).fill(msg.get(), 2, 1);
    if (!msg->IsInitialized()) {
      throw ConvertError("message '" + type->full_name() +
                         "' is missing required fields: " + msg->InitializationErrorString());
    }
    std::string out;
    if (!msg->SerializePartialToString(&out))
      throw ConvertError("message '" + type->full_name() + "' is too large");
    lua_pushlstring(L, out.data(), out.size());
    return 1;
  });
}

int pcDecode(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  luaL_checktype(L, 2, LUA_TSTRING);
  size_t len = 0;
  const char* bytes = lua_tolstring(L, 2, &len);
  Registry* reg = registryOf(L);
  return guarded(L, "decode", [&] {
    const gp::Descriptor* type = findType(*reg, name);
    if (len > static_cast<size_t>(INT_MAX)) throw ConvertError("data too large");
    std::unique_ptr<gp::Message> msg(reg->factory.GetPrototype(type)->New());
    if (!msg->ParsePartialFromArray(bytes, static_cast<int>(len))) {
      throw ConvertError("malformed data for message '" + type->full_name() + "'");
    }
    if (!msg->IsInitialized()) {
      throw ConvertError("message '" + type->full_name() +
                         "' is missing required fields: " + msg->InitializationErrorString());
    }
    Decoder(L, *reg).push(*msg);
    return 1;
  });
}

int registryGc(lua_State* L) {
  auto** slot = static_cast<Registry**>(luaL_checkudata(L, 1, kRegistryType));
  delete *slot;
  *slot = nullptr;
  return 0;
}

}  // namespace

extern "C" int luaopen_protobuf_c(lua_State* L) {
  static const luaL_Reg kNone[] = {{nullptr, nullptr}};
  static const luaL_Reg kFunctions[] = {
      {"register", pcRegister},
      {"encode", pcEncode},
      {"decode", pcDecode},
      {nullptr, nullptr},
  };
  luaL_register(L, "protobuf_c", kNone);  // the global table, also in package.loaded

  auto** slot = static_cast<Registry**>(lua_newuserdata(L, sizeof(Registry*)));
  *slot = nullptr;
  if (luaL_newmetatable(L, kRegistryType)) {
    lua_pushcfunction(L, registryGc);
    lua_setfield(L, -2, "__gc");
  }
  lua_setmetatable(L, -2);
  try {
    *slot = new Registry();
  } catch (const std::bad_alloc&) {
    // The table and userdata stay reachable only from the stack; raise after the catch.
  }
  if (*slot == nullptr) return luaL_error(L, "protobuf_c: not enough memory");

  for (const luaL_Reg* f = kFunctions; f->name != nullptr; ++f) {
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, f->func, 1);
    lua_setfield(L, -3, f->name);
  }
  lua_pop(L, 1);
  return 1;
}
