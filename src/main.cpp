#include "app/app.hpp"
#include "assets/assets.hpp"
#include "shell/gtk/gtk_shell.hpp"

int main() {
  return tovren::app::run([](const auto& attach) {
    auto assets = [](std::string_view path) -> std::optional<tovren::shell::ServedFile> {
      auto a = tovren::assets::embedded().lookup(path);
      if (!a) return std::nullopt;
      return tovren::shell::ServedFile{std::move(a->bytes), std::move(a->content_type)};
    };
    return tovren::shell::run_gtk_shell(tovren::shell::WindowConfig{}, assets, attach);
  });
}
