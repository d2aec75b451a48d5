#include "base/core/RuduzedoObservers.h"

#include <algorithm>

#include "base/core/Trap.h"

namespace RuduzedoObservers {

namespace {

void EraseSubject(std::vector<Subject*>& subs, const Subject* s) {
  subs.erase(std::remove(subs.begin(), subs.end(), s), subs.end());
}

// Restores the notifying state however the notification ends (an observer may trap).
class NotifyScope {
 public:
  NotifyScope(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
  ~NotifyScope() { flag_ = saved_; }
  NotifyScope(const NotifyScope&) = delete;
  NotifyScope& operator=(const NotifyScope&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

}  // namespace

// ---- Observer

Observer::~Observer() {
  // Only reached when no subject owns this observer any more (or it was never owned
  // by a shared reference); drop whatever raw entries remain.
  for (Subject* s : subs_) s->ForgetObserver(*this);
}

void Observer::DetachFromAll() {
  // Detaching may release the subjects' references to this observer; keep it alive
  // until the loop is done.
  std::vector<ObserverPtr> keep;
  std::vector<Subject*> subs = subs_;
  for (Subject* s : subs) {
    ObserverPtr o = s->Take(*this);
    if (o) keep.push_back(std::move(o));
  }
  subs_.clear();
}

// ---- Subject

Subject::~Subject() { DetachAll(); }

void Subject::Attach(const ObserverPtr& o) {
  Ruduzedo::Pre(o != nullptr, 20);
  if (std::find(obs_.begin(), obs_.end(), o) == obs_.end()) obs_.push_back(o);
  if (std::find(o->subs_.begin(), o->subs_.end(), this) == o->subs_.end()) o->subs_.push_back(this);
}

Msg Subject::CurrentMsg() const { return msg_.empty() ? nullptr : msg_[index_]; }

ObserverPtr Subject::Take(const Observer& o) {
  auto it =
      std::find_if(obs_.begin(), obs_.end(), [&o](const ObserverPtr& p) { return p.get() == &o; });
  if (it == obs_.end()) return nullptr;
  ObserverPtr taken = std::move(*it);
  obs_.erase(it);
  EraseSubject(taken->subs_, this);
  return taken;
}

void Subject::ForgetObserver(const Observer& o) {
  std::erase_if(obs_, [&o](const ObserverPtr& p) { return p.get() == &o; });
}

void Subject::Detach(const Observer& o) {
  ObserverPtr taken = Take(o);  // released last, after the bookkeeping
}

void Subject::DetachAll() {
  std::vector<ObserverPtr> all;
  all.swap(obs_);
  for (const ObserverPtr& o : all) EraseSubject(o->subs_, this);
}

void Subject::NameSet(std::u16string_view name) { name_ = name; }

void Subject::Notify(const Msg& msg) {
  Ruduzedo::Pre(!notify_ || allowNestedNotify, 20);
  NotifyScope scope(notify_);
  if (msg_.empty()) Resize(defaultMsgLen);
  index_ = (index_ + 1) % static_cast<int>(msg_.size());
  msg_[index_] = msg;
  // Observers may attach or detach others (or themselves) while being notified: call
  // those attached at the start that are still attached.
  std::vector<ObserverPtr> snapshot = obs_;
  for (const ObserverPtr& o : snapshot) {
    if (std::find(obs_.begin(), obs_.end(), o) == obs_.end()) continue;
    o->Update(*this, msg);
  }
}

void Subject::Resize(int msgLen) {
  Ruduzedo::Pre(msgLen > 0, 20);
  std::vector<Msg> ring(static_cast<std::size_t>(msgLen));
  int kept = 0;
  int old = static_cast<int>(msg_.size());
  if (old > 0) {
    // Oldest first, so the newest messages land in the last kept slots.
    kept = std::min(old, msgLen);
    for (int k = 0; k < kept; ++k) {
      int from = ((index_ - (kept - 1) + k) % old + old) % old;
      ring[k] = msg_[from];
    }
  }
  msg_ = std::move(ring);
  index_ = kept > 0 ? kept - 1 : msgLen - 1;
}

}  // namespace RuduzedoObservers
