// Qt's side of the window driver, for the Qt front end's own tests.
#pragma once

#include "WindowDriver.h"

#include <QMimeData>
#include <QStringList>

// Delivers a drag of data and its drop at a point of the form's client area; true when the drag
// was accepted and the drop taken.
bool QtDrop(TForm& form, TPoint at, const QMimeData& data);
// What a file manager offers for the given paths: their URLs, and the same as text.
void OfferFiles(QMimeData& data, const QStringList& paths);
