// SPDX-License-Identifier: GPL-2.0-or-later

#include "platform/OpenPictureDialog.h"

#include "platform/PictureFile.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace platform {

namespace {

constexpr int previewSide = 160;

// Qt reads the patterns of a filter as separated by blanks, while ours are separated by
// semicolons. The dialog hands the whole "*.bmp;*.ico;..." to its file model as one pattern, which
// matches nothing, so the model gets the split patterns after every change of filter.
void applyFilterPatterns(QFileDialog& dialog, const QString& filter) {
    auto* model = dialog.findChild<QFileSystemModel*>();
    const qsizetype open = filter.lastIndexOf(u'(');
    const qsizetype close = filter.lastIndexOf(u')');
    if (model == nullptr || open < 0 || close < open) {
        return;
    }
    model->setNameFilters(filter.mid(open + 1, close - open - 1).split(u';', Qt::SkipEmptyParts));
}

// The pane beside the file list: the selected picture scaled to fit, and its size in pixels.
class PicturePreview : public QWidget {
public:
    explicit PicturePreview(QWidget* parent)
        : QWidget(parent)
        , m_size(new QLabel(this))
        , m_picture(new QLabel(this)) {
        setObjectName("picturePreview");
        m_size->setObjectName("previewSize");
        m_size->setAlignment(Qt::AlignCenter);
        m_picture->setObjectName("previewPicture");
        m_picture->setFixedSize(previewSide, previewSide);
        m_picture->setAlignment(Qt::AlignCenter);
        m_picture->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_size);
        layout->addWidget(m_picture);
        layout->addStretch();
    }

    void showPicture(const QString& path) {
        m_size->clear();
        m_picture->clear();
        QImage image;
        try {
            image = platform::loadPictureFile(path).image;
        } catch (const std::exception&) {
            // A file that is no picture, or a folder, simply has no preview.
            return;
        }
        if (image.isNull()) {
            return;
        }
        m_size->setText(QStringLiteral("(%1 x %2)").arg(image.width()).arg(image.height()));
        const QSize room = m_picture->contentsRect().size();
        if (image.width() > room.width() || image.height() > room.height()) {
            image = image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        m_picture->setPixmap(QPixmap::fromImage(image));
    }

private:
    QLabel* m_size;
    QLabel* m_picture;
};

} // namespace

QStringList TOpenPictureDialog::filters() {
    return {"All (*.bmp;*.ico;*.emf;*.wmf)", "Bitmaps (*.bmp)", "Icons (*.ico)",
            "Enhanced Metafiles (*.emf)", "Metafiles (*.wmf)"};
}

bool TOpenPictureDialog::Execute() {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters());
    dialog.selectNameFilter(filters().constFirst());
    applyFilterPatterns(dialog, filters().constFirst());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) { applyFilterPatterns(dialog, filter); });

    auto* preview = new PicturePreview(&dialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        // Qt's own dialog keeps its file list in row 1 of a three-column grid.
        grid->addWidget(preview, 1, 3, 1, 1);
    }
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview,
                     [preview](const QString& path) { preview->showPicture(path); });

    return run(dialog);
}

} // namespace platform
