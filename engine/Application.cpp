/*
 * Keeps track of the application object constructed last, counts those constructed and still
 * alive, and stores the device language behind a mutex.
 */
#include "engine/Application.h"

#include <mutex>

namespace engine {
namespace {

Application* current = nullptr;
int created = 0;
int live = 0;

std::mutex& languageMutex() {
    static std::mutex m;
    return m;
}

std::string& languageValue() {
    static std::string l = "en";
    return l;
}

}  // namespace

Application::Application() {
    current = this;
    ++created;
    ++live;
}

Application::~Application() {
    // When a replacement is constructed before the old object goes, the pointer already names the
    // new one and must stay.
    if (current == this) current = nullptr;
    --live;
}

Application* Application::instance() { return current; }

int Application::createdCount() { return created; }

int Application::liveCount() { return live; }

std::string Application::language() {
    std::lock_guard lock(languageMutex());
    return languageValue();
}

void Application::setLanguage(std::string language) {
    std::lock_guard lock(languageMutex());
    languageValue() = std::move(language);
}

}  // namespace engine
