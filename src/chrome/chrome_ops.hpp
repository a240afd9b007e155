#pragma once
// What a collection run calls on the dedicated Chrome and on the session attached to it.
// ChromeManager and ChromeSession are the real ones; tests put stand-ins in their place.
#include <memory>

namespace pinemoth::chrome {

class Page;

class ChromeManagerOps {
 public:
  virtual ~ChromeManagerOps() = default;
  // True when Chrome answers on its debugging port.
  virtual bool start_chrome() = 0;
  // True when the Chrome that this object started was ended.
  virtual bool close_chrome() = 0;
};

class ChromeSessionOps {
 public:
  virtual ~ChromeSessionOps() = default;
  // The working tab, attached on demand; throws when it cannot be had.
  virtual std::shared_ptr<Page> connect() = 0;
  // The tab of the last connect(), or null.
  virtual std::shared_ptr<Page> get_page() const = 0;
  // Detaches; Chrome and its tabs keep running. Never raises.
  virtual void close() = 0;
};

}  // namespace pinemoth::chrome
