#include "engine/Application.h"

#include <mutex>

namespace engine {
namespace {

Application* current = nullptr;

std::mutex& languageMutex() {
    static std::mutex m;
    return m;
}

std::string& languageValue() {
    static std::string l = "en";
    return l;
}

}  // namespace

Application::Application() { current = this; }

Application::~Application() {
    if (current == this) current = nullptr;
}

Application* Application::instance() { return current; }

std::string Application::language() {
    std::lock_guard lock(languageMutex());
    return languageValue();
}

void Application::setLanguage(std::string language) {
    std::lock_guard lock(languageMutex());
    languageValue() = std::move(language);
}

}  // namespace engine
