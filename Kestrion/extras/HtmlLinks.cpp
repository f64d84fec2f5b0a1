// What a host window calls besides measuring and drawing: hover tracking, following links,
// opening addresses and stepping animated strips; the drawer's settings; its resource, string and
// attribute tools.

#include "CHtmlDrawer.h"
#include "HtmlText.h"

#include "platform/Registry.h"
#include "platform/TargetOpener.h"

#include <QGuiApplication>
#include <algorithm>

using namespace platform::ui;
using namespace htmltext;

// ---- Links and hover --------------------------------------------------------------------------

int CHtmlDrawer::HitTestLink(QPoint point) const {
    // The areas are tested in stored order and the first one holding the point wins, so an earlier
    // area answers where two overlap. All four edges count as inside: with left 10 and right 20, x
    // = 20 is still a hit.
    for (std::size_t i = 0; i < m_links.size(); ++i) {
        const LinkArea& a = m_links[i];
        if (point.x() >= a.left && point.x() <= a.right && point.y() >= a.top && point.y() <= a.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

// Missing the links gives -1, while a hit on an area that has nothing to follow gives 0 from
// FollowLink, so a host can tell the two apart.
LRESULT CHtmlDrawer::FollowLinkAt(QPoint point) {
    const int area = HitTestLink(point);
    return area < 0 ? -1 : FollowLink(area);
}

// An index out of range, an empty target and a kind other than 1 or 2 all end in 0. Kind 1 is
// opened through OpenUrl; kind 2 is left to the link window, whose answer becomes the result.
LRESULT CHtmlDrawer::FollowLink(int area) {
    if (area < 0 || area >= static_cast<int>(m_links.size()))
        return 0;
    // A copy, not a reference: the window told below may draw again and rebuild m_links, and the
    // text must outlast that.
    const LinkArea link = m_links[static_cast<std::size_t>(area)];
    if (link.target.empty())
        return 0;
    if (link.kind == 1)
        return OpenUrl(link.target, 5 /* shown as it is */);
    // The receiver gets a pointer into the local copy, which is gone when this method returns. A
    // window that needs the target later must copy the text while it handles the message.
    if (link.kind == 2)
        return NotifyLink(reinterpret_cast<WPARAM>(link.target.c_str()));
    return 0;
}

// Returns 1 when the host should show the hand cursor, which takes both a target under the point
// and a cursor that is set. The hover window hears of a move only when the link number changes, so
// this can be called for every mouse move.
int CHtmlDrawer::TrackHover(QPoint point) {
    const int area = HitTestLink(point);
    if (area >= 0) {
        // The host may draw again while it is told, which rebuilds the areas: read them first.
        const int number = m_links[static_cast<std::size_t>(area)].number;
        const bool hasTarget = !m_links[static_cast<std::size_t>(area)].target.empty();
        // Links are compared by number, not by area index: going from one area to another with the
        // same number sends nothing.
        if (number != m_hotLink) {
            // Stored before the message goes out, so that a nested call made while the host
            // handles it sees the new state and does not report the same change again.
            m_hotLink = number;
            NotifyHover(static_cast<WPARAM>(static_cast<LPARAM>(m_hotLink)));
        }
        return hasTarget && m_handCursor ? 1 : 0;
    }
    // -2 stands for no link under the point. Leaving a link reports it once, and further moves
    // outside the links stay silent.
    if (m_hotLink != -2) {
        m_hotLink = -2;
        NotifyHover(static_cast<WPARAM>(static_cast<LPARAM>(-2)));
    }
    return 0;
}

// A null window switches link messages off and clears the message and parameter with it. Message
// number 0 also counts as off, so a host needs a nonzero one.
void CHtmlDrawer::SetLinkTarget(WindowBase* window, unsigned message, LPARAM parameter) {
    m_linkWindow = window;
    m_linkMessage = window ? message : 0;
    m_linkParam = window ? parameter : 0;
}

// m_hotLink is left as it is, so a newly set window is not told of the current link; it first
// hears of the next change.
void CHtmlDrawer::SetHoverTarget(WindowBase* window, unsigned message, LPARAM parameter) {
    m_hoverWindow = window;
    m_hoverMessage = window ? message : 0;
    m_hoverParam = window ? parameter : 0;
}

// Without a window or message the result is 0, which the caller cannot tell from a window that
// answered 0.
LRESULT CHtmlDrawer::NotifyLink(WPARAM first) {
    if (!m_linkWindow || m_linkMessage == 0)
        return 0;
    return m_linkWindow->SendMessage(m_linkMessage, first, m_linkParam);
}

LRESULT CHtmlDrawer::NotifyHover(WPARAM first) {
    if (!m_hoverWindow || m_hoverMessage == 0)
        return 0;
    return m_hoverWindow->SendMessage(m_hoverMessage, first, m_hoverParam);
}

// The target goes to the desktop's opener, else to the registered browser as one argument.
int CHtmlDrawer::OpenUrl(const std::string& target, int /*show*/) {
    m_handCursor.reset();
    // Passing null puts the standard pointing hand in place, so a host that set a cursor of its
    // own has to set it again after an address was opened.
    SetHandCursor(nullptr);
    return platform::openTarget(target, platform::kBrowserCommandLimit);
}

// One call is one tick for the running strips, and the result 1 tells the host that some frame
// changed and a redraw is due. With count 3 and speed 2, every second call moves on: frames 0, 1,
// 2, then 0 again. A strip without frames is passed over.
int CHtmlDrawer::StepAnimations() {
    int changed = 0;
    for (AnimationState& a : m_animations) {
        if (a.count <= 0)
            continue;
        if (++a.tick >= a.speed) {
            a.frame = a.frame + 1 >= a.count ? 0 : a.frame + 1;
            a.tick = 0;
            changed = 1;
        }
    }
    return changed;
}

// ---- Settings ---------------------------------------------------------------------------------

void CHtmlDrawer::SetShadow(int dx, int dy, int darkness, bool soft, int bx, int by) {
    m_shadowDx = clampLength(dx);
    m_shadowDy = clampLength(dy);
    // Only the low byte of the darkness is kept before the cap at 100: 150 gives 100, but 256
    // gives 0.
    m_shadowDarkness = std::min(static_cast<int>(static_cast<unsigned char>(darkness)), 100);
    m_shadowSoft = soft;
    m_shadowBx = std::clamp(bx, 0, CDrawManager::kMaxBlur);
    m_shadowBy = std::clamp(by, 0, CDrawManager::kMaxBlur);
    // Darkness runs against brightness: 0 gives white (255), 25 gives grey 191 and 100 gives
    // black.
    const int grey = static_cast<int>(mulDiv(255, 100 - m_shadowDarkness, 100));
    m_shadowColor = makeColorRef(grey, grey, grey);
}

// A Qt cursor belongs to a widget: the host shows this one where TrackHover says so.
void CHtmlDrawer::SetHandCursor(const QCursor* cursor) {
    // Setting the cursor already held must do nothing: replacing it would free the very object the
    // caller's pointer refers to.
    if (cursor && cursor == m_handCursor.get())
        return;
    m_handCursor = cursor ? std::make_unique<QCursor>(*cursor) : std::make_unique<QCursor>(Qt::PointingHandCursor);
}

// The module stays the caller's and must live as long as it is set here. One the drawer loaded
// itself is freed first, so that one cannot be handed back in.
void CHtmlDrawer::SetResourceModule(const platform::ui::ResourceModule* module) {
    m_ownedModule.reset();
    m_module = module;
}

// The former module goes in either case: a null name or a failed load leaves the drawer with no
// module and returns false.
bool CHtmlDrawer::LoadResourceModule(const std::string* fileName) {
    std::unique_ptr<platform::ui::ResourceModule> loaded =
        fileName ? platform::ui::ResourceModule::load(*fileName) : nullptr;
    m_ownedModule = std::move(loaded);
    m_module = m_ownedModule.get();
    return m_module != nullptr;
}

// The strip comes from the program's own resources, not from m_module. If it cannot be loaded, the
// null passed on clears the image list.
void CHtmlDrawer::SetImageListResource(int id, int cellWidth, int cellHeight, int count, COLORREF mask) {
    const Bitmap bitmap = LoadBitmapResource(id);
    SetImageListBitmap(bitmap.isNull() ? nullptr : &bitmap, cellWidth, cellHeight, count, mask);
}

// The count is not used, as ImageListCount works it out from the strip's width. Unusable input
// leaves no list at all, because the old one is dropped before the checks; they also keep a zero
// cell width out of that division.
void CHtmlDrawer::SetImageListBitmap(const Bitmap* bitmap, int cellWidth, int cellHeight, int /*count*/,
                                     COLORREF mask) {
    m_imageList.reset();
    if (!bitmap || bitmap->isNull() || cellWidth <= 0 || cellHeight <= 0)
        return;
    m_imageList = ImageList{*bitmap, cellWidth, cellHeight, mask};
}

// Only whole cells count: a strip 100 wide with cells of 16 holds 6. A strip lower than one cell
// holds none.
int CHtmlDrawer::ImageListCount() const {
    if (!m_imageList || m_imageList->strip.height() < m_imageList->cellHeight)
        return 0;
    return m_imageList->strip.width() / m_imageList->cellWidth;
}

// Numbers start at 1, one above the entry's index in the list, so a lookup has to subtract 1. A
// null pointer is not refused and takes a number too.
int CHtmlDrawer::RegisterBitmapHandle(const Bitmap* bitmap) {
    m_bitmapHandles.push_back(bitmap);
    return static_cast<int>(m_bitmapHandles.size());
}

int CHtmlDrawer::RegisterIconHandle(const Icon* icon) {
    m_iconHandles.push_back(icon);
    return static_cast<int>(m_iconHandles.size());
}

// ---- Resources and strings --------------------------------------------------------------------

const platform::ui::ResourceModule*
CHtmlDrawer::moduleFor(const std::string& name, std::unique_ptr<platform::ui::ResourceModule>& owner) const {
    // The caller's owner keeps the module alive; the returned pointer is good only as long as that
    // owner is, and null if loading failed.
    owner = platform::ui::ResourceModule::load(name);
    return owner.get();
}

// A named module is loaded for this call alone and released on return, leaving m_module untouched.
// Without a name the drawer's current module serves, and without that one the result is empty.
Bitmap CHtmlDrawer::LoadBitmapFromModule(int id, const std::string* module) const {
    if (id == 0)
        return {};
    std::unique_ptr<platform::ui::ResourceModule> loaded;
    const platform::ui::ResourceModule* from = module ? moduleFor(*module, loaded) : m_module;
    return from ? from->bitmap(id) : Bitmap();
}

Bitmap CHtmlDrawer::LoadBitmapFromFile(const std::string& fileName) {
    if (fileName.empty())
        return {};
    return loadBitmapFile(QString::fromStdString(resolveDocumentPath(fileName)));
}

Bitmap CHtmlDrawer::LoadBitmapResource(int id) {
    return id == 0 ? Bitmap() : platform::ui::ResourceModule::program().bitmap(id);
}

Icon CHtmlDrawer::LoadIconFromModule(int id, int width, int height, const std::string* module) const {
    if (id == 0)
        return {};
    std::unique_ptr<platform::ui::ResourceModule> loaded;
    const platform::ui::ResourceModule* from = module ? moduleFor(*module, loaded) : m_module;
    return from ? from->icon(id, QSize(width, height)) : Icon();
}

Icon CHtmlDrawer::LoadIconFromFile(const std::string& fileName, int width, int height) {
    if (fileName.empty())
        return {};
    return Icon::fromFile(QString::fromStdString(resolveDocumentPath(fileName)), QSize(width, height));
}

Icon CHtmlDrawer::LoadIconResource(int id, int width, int height) {
    return id == 0 ? Icon() : platform::ui::ResourceModule::program().icon(id, QSize(width, height));
}

// An id of 0, a module that does not load and a missing string all come back as the same empty
// text.
std::string CHtmlDrawer::LoadModuleString(int id, const std::string* module) const {
    if (id == 0)
        return {};
    std::unique_ptr<platform::ui::ResourceModule> loaded;
    const platform::ui::ResourceModule* from = module ? moduleFor(*module, loaded) : m_module;
    return from ? from->string(id).value_or(std::string()) : std::string();
}

std::string CHtmlDrawer::LoadResourceString(int id) {
    return id == 0 ? std::string() : platform::ui::ResourceModule::program().string(id).value_or(std::string());
}

std::string CHtmlDrawer::GetResourceStringLine(int id, int line) {
    const std::string text = LoadResourceString(id);
    std::size_t start = 0;
    for (int i = 0; i < line; ++i) {
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string::npos)
            return {};
        start = lf + 1;
    }
    const std::size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::optional<QFont> CHtmlDrawer::GetStatusFont() {
    if (!QGuiApplication::instance())
        return std::nullopt;
    return QGuiApplication::font();
}

// The loop reads on after a match, so the last width attribute decides; without one the reference
// width holds. Whatever was asked for, the result is not below minimum.
int CHtmlDrawer::ParseWidthAttribute(const std::string& attributes, int reference, int minimum, bool percentMode) {
    long long width = reference;
    std::size_t pos = 0;
    std::string name, value;
    while (ReadAttribute(attributes, pos, name, value)) {
        if (asciiLower(name) != "width")
            continue;
        if (EndsWithPercent(value)) {
            const long long p = atoiSaturated(value);
            // In this mode a percentage up to 100 asks for the width of which minimum is that
            // share: minimum 200 at 50% gives 400. Above 100 it scales minimum up, so 150% gives
            // 300. In the other mode it is a share of reference, at most the whole: 25% of 400
            // gives 100.
            if (percentMode)
                width = p > 100 ? mulDiv(minimum, p, 100) : mulDiv(minimum, 100, p);
            else
                width = p >= 100 ? reference : mulDiv(reference, p, 100);
        } else {
            width = ParseLength(value, minimum, false);
        }
    }
    return clampLength(std::max<long long>(width, minimum));
}

int CHtmlDrawer::CountChar(const std::string& text, char c) {
    return static_cast<int>(std::count(text.begin(), text.end(), c));
}

bool CHtmlDrawer::EndsWithPercent(const std::string& text) {
    return !text.empty() && text.back() == '%';
}

bool CHtmlDrawer::HasShadow(const ImageAttributes& image) {
    // Both effect sets are joined, so a picture that has a shadow in only one of its two states
    // counts as well.
    constexpr unsigned shadows = CDrawManager::EffectShadow | CDrawManager::EffectSoftShadow;
    return ((image.effects | image.hotEffects) & shadows) != 0;
}

// The result refers to one of the two arguments, so neither may be a temporary if it is kept
// beyond the calling statement.
const std::string& CHtmlDrawer::ChooseText(const std::string& text, const std::string& def) {
    return text.empty() ? def : text;
}
