#include "ui/Controls.h"

#include <algorithm>

namespace {

template <typename T> void Remove(std::vector<T*>& list, const T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

} // namespace

TFont WindowFont()
{
    return {"MS Sans Serif", 13};
}

TControl::TControl(TWinControl* parent) : ParentControl(parent)
{
    if (parent)
        parent->Children.push_back(this);
}

TControl::~TControl()
{
    if (ParentControl)
        Remove(ParentControl->Children, static_cast<TControl*>(this));
    DestroyNative(NativeControl);
}

TWinControl::TWinControl(TWinControl* parent) : TControl(parent) {}

TWinControl::~TWinControl()
{
    while (!Owned.empty()) {
        TObject* last = Owned.back();
        Owned.pop_back();
        delete last;
    }
    while (!Children.empty()) {
        TControl* last = Children.back();
        Children.pop_back();
        last->ParentControl = nullptr;
        delete last;
    }
}

void TWinControl::Own(TObject* object)
{
    Owned.push_back(object);
}

void TWinControl::Disown(TObject* object)
{
    Remove(Owned, object);
}
