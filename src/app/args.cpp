// Argument decoding of the command bridge. The reasons mirror the wording of a typed JSON
// reader ("invalid type: null, expected a string", "missing field `visible`").
#include <set>

#include "app/app.hpp"
#include "common/json_reason.hpp"

namespace tovren::app {
namespace {

// Pairs the parsed payload with the repeats the parsed value cannot show, because its objects hold
// only one value for each key.
struct Parsed {
  Json args;
  // Keys seen twice inside an object that is itself the value of a top-level key:
  // (top-level key, repeated field), in the order met.
  std::vector<std::pair<std::string, std::string>> repeated;
};

// A callback follows the parse with one frame for each open object or array. Each frame keeps the
// key its container is the value of and the keys met in it so far, so a repeat can be credited to
// its top-level key.
Result<Parsed> parse_payload(const std::string& text) {
  Parsed out;
  struct Frame {
    bool object;
    std::string parent_key;
    std::set<std::string> keys;
  };
  std::vector<Frame> stack;
  std::string last_key;
  auto callback = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        // The parent key is whatever key was read last when the container opens. For the top-level
        // object it is empty; for {"bounds":{...}} the inner frame gets "bounds".
        stack.push_back({event == Json::parse_event_t::object_start, last_key, {}});
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        if (!stack.empty()) stack.pop_back();
        break;
      case Json::parse_event_t::key: {
        last_key = parsed.get<std::string>();
        // The key is always inserted first. It is recorded only when the insert fails and the
        // stack depth is two. So {"bounds":{"x":1,"x":2}} gives ("bounds","x"), while a repeat at
        // the top level or deeper is not recorded.
        if (!stack.empty() && stack.back().object && !stack.back().keys.insert(last_key).second && stack.size() == 2) {
          out.repeated.emplace_back(stack.back().parent_key, last_key);
        }
        break;
      }
      default:
        break;
    }
    // Returning true keeps every value: the callback only observes the parse and never filters it.
    return true;
  };
  // Copying and writing a value recurse once per level: a deeper document is refused before
  // it is built.
  if (json::nested_deeper_than(text)) return Error{"recursion limit exceeded"};
  try {
    out.args = Json::parse(text, callback);
  } catch (const nlohmann::json::exception& e) {
    // Syntax errors, and numbers no double can carry ("1e400").
    return Error{e.what()};
  }
  return out;
}

}  // namespace

// Compact output: no indentation, and non-ASCII characters are written as they are rather than
// escaped.
std::string to_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Exactly one value is pushed for each row entry, in row order, so the index of an Args accessor
// matches the argument's position in the row. Decoding stops at the first key that fails.
Result<Args> decode_args(const Command& command, const Payload& payload) {
  Args args;
  // A command without arguments succeeds without looking at the payload, even when it is bytes or
  // malformed JSON.
  if (command.args.empty()) return args;
  const std::string name(command.name);
  auto reject = [&](std::string_view key, const std::string& reason) {
    return Error{"invalid args `" + std::string(key) + "` for command `" + name + "`: " + reason};
  };
  // A bytes payload cannot carry named keys, so it is refused, and the refusal names the first
  // argument.
  if (payload.bytes) {
    const auto key = command.args.front().key;
    return reject(key, "command " + name + " expected a value for key " + std::string(key) +
                           " but the IPC call used a bytes payload");
  }
  auto parsed = parse_payload(payload.json);
  // A parse failure, including the depth limit, is reported against the first argument's key.
  if (!parsed) return reject(command.args.front().key, parsed.error());
  const Json& obj = parsed->args;
  for (const ArgSpec& arg : command.args) {
    const std::string key(arg.key);
    const Json* value = nullptr;
    // A payload that is not an object, such as an array or null, leaves every key missing. Only
    // optional text arguments can then succeed.
    if (obj.is_object()) {
      auto it = obj.find(key);
      if (it != obj.end()) value = &*it;
    }
    // A missing key and an explicit null both decode to an empty optional: {} and {"body":null}
    // give the same result. A number is refused.
    if (arg.kind == ArgKind::OptionalText) {
      if (value == nullptr || value->is_null()) {
        args.push(std::optional<std::string>{});
      } else if (value->is_string()) {
        args.push(std::optional<std::string>{value->get<std::string>()});
      } else {
        return reject(key, json::invalid_type(*value, "a string"));
      }
      continue;
    }
    // A key that is present but null is not missing here. It falls through to the type check and
    // fails there as a wrong type.
    if (value == nullptr) return reject(key, "command " + name + " missing required key " + key);
    switch (arg.kind) {
      case ArgKind::Text:
        if (!value->is_string()) return reject(key, json::invalid_type(*value, "a string"));
        args.push(value->get<std::string>());
        break;
      case ArgKind::List:
        if (!value->is_array()) return reject(key, json::invalid_type(*value, "a sequence"));
        args.push(*value);
        break;
      case ArgKind::Bounds: {
        // The parsed object keeps one value for each repeated field, so the repeats under this key
        // are collected and passed to decode_bounds separately.
        std::vector<std::string> repeated;
        for (const auto& [top, field] : parsed->repeated) {
          if (top == key) repeated.push_back(field);
        }
        auto b = tabs::decode_bounds(*value, repeated);
        if (!b) return reject(key, b.error());
        args.push(std::move(b).value());
        break;
      }
      case ArgKind::Bool:
        if (!value->is_boolean()) return reject(key, json::invalid_type(*value, "a boolean"));
        args.push(value->get<bool>());
        break;
      case ArgKind::Number:
        // Integers and floats are both accepted and read as a double.
        if (!value->is_number()) return reject(key, json::invalid_type(*value, "f64"));
        args.push(value->get<double>());
        break;
      // Optional text was handled before the switch; this case only keeps the switch covering
      // every kind.
      case ArgKind::OptionalText:
        break;
    }
  }
  return args;
}

}  // namespace tovren::app
