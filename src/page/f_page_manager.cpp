/*
 * Keeps an ordered list of pages with a current index and relays what the pages' histories report
 * to the registered listeners. A page made here gets this object as its history's delegate, so a
 * report runs from the history into one of the four "on" methods and from there to each listener.
 * Selecting moves the index before the listeners are told, so one that asks for the active page
 * already gets the new one.
 */
#include "page/f_page_manager.h"

#include <algorithm>

#include "action/f_action_manager.h"
#include "page/interface/f_on_page_listener.h"

FPageManager::FPageManager(int pageWidth, int pageHeight)
    : pageWidth(pageWidth), pageHeight(pageHeight) {}

FPageManager::~FPageManager() {
  for (const auto& page : pages) detach(page);
}

void FPageManager::detach(const FPagePtr& page) {
  // Clears the link only when it points here, so a history that has since been handed to another
  // delegate keeps that one.
  if (page && page->actionManager && page->actionManager->delegate == this)
    page->actionManager->delegate = nullptr;
}

FPagePtr FPageManager::generatePage() {
  if (static_cast<int>(pages.size()) >= pageLimit) return nullptr;
  FPagePtr page = pageGenerator.createPage();
  page->actionManager->delegate = this;
  pages.push_back(page);
  return page;
}

void FPageManager::addPage(const FPagePtr& page) {
  if (page) pages.push_back(page);
}

void FPageManager::addPageAt(const FPagePtr& page, int index) {
  if (!page) return;
  // Out-of-range positions are pulled to the nearest end: with three pages, -5 inserts at the
  // front and 99 appends.
  const int at = std::clamp(index, 0, static_cast<int>(pages.size()));
  pages.insert(pages.begin() + at, page);
}

bool FPageManager::selectPage(int index) {
  const int count = static_cast<int>(pages.size());
  if (index < 0 || index >= count || index == cp) return false;
  const FPagePtr oldPage = (cp >= 0 && cp < count) ? pages[static_cast<size_t>(cp)] : nullptr;
  const FPagePtr newPage = pages[static_cast<size_t>(index)];
  cp = index;
  // Walks a copy, because a listener may add or remove listeners during the call and that would
  // invalidate iterators into the member list.
  for (auto* l : std::vector<FOnPageListener*>(listeners)) l->onPageSelected(oldPage, newPage);
  return true;
}

FPagePtr FPageManager::getActivePage() const {
  // cp is -1 before the first selection and keeps its old value after release() has emptied the
  // list; both cases end here as null.
  if (cp < 0 || cp >= static_cast<int>(pages.size())) return nullptr;
  return pages[static_cast<size_t>(cp)];
}

FPagePtr FPageManager::getPageById(const std::string& id) const {
  for (const auto& page : pages)
    if (page->id == id) return page;
  return nullptr;
}

void FPageManager::addListener(FOnPageListener* listener) {
  if (listener) listeners.push_back(listener);
}

void FPageManager::removeListener(FOnPageListener* listener) { std::erase(listeners, listener); }

void FPageManager::release() {
  for (const auto& page : pages) {
    page->unload();
    detach(page);
  }
  pages.clear();
}

void FPageManager::onUndoActionChanged(const FPagePtr& page, bool enabled) {
  for (auto* l : std::vector<FOnPageListener*>(listeners)) l->onPageUndoEnable(page, enabled);
}

void FPageManager::onRedoActionChanged(const FPagePtr& page, bool enabled) {
  for (auto* l : std::vector<FOnPageListener*>(listeners)) l->onPageRedoEnable(page, enabled);
}

void FPageManager::onClearStatusChanged(const FPagePtr& page, bool enabled) {
  for (auto* l : std::vector<FOnPageListener*>(listeners)) l->onPageClearEnable(page, enabled);
}

void FPageManager::onSendAction2Remote(const FPagePtr& page, const std::shared_ptr<FAction>& action,
                                       int64_t timestamp) {
  for (auto* l : std::vector<FOnPageListener*>(listeners))
    l->onSendAction2Remote(page, action, timestamp);
}
