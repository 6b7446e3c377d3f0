// Our panel in place of the bought elastic panel of the original's forms: a
// frame that holds other controls and shows a caption, filled from the left
// to a percentage with its flood colour (the status lines flash it full while
// a message beeps), and that reports Click and DblClick. The caption and the
// flood are Qt properties "caption" and "floodPercent", so the caption file
// and the status-line routine reach any panel by name.
#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

namespace platform {

class ElasticPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString caption READ Caption WRITE setCaption)
    Q_PROPERTY(int floodPercent READ FloodPercent WRITE setFloodPercent)
    Q_PROPERTY(QColor backColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(QColor foreColor READ ForeColor WRITE setForeColor)

public:
    explicit ElasticPanel(QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void setCaption(const QString& caption);
    // 0 to 100; other values are refused.
    int FloodPercent() const { return floodPercent_; }
    void setFloodPercent(int percent);

    QColor BackColor() const { return backColor_; }
    void setBackColor(const QColor& colour);
    QColor ForeColor() const { return foreColor_; }
    void setForeColor(const QColor& colour);
    QColor FloodColor() const { return floodColor_; }
    void setFloodColor(const QColor& colour);
    // Where the caption stands; centred by default.
    Qt::Alignment CaptionAlignment() const { return captionAlignment_; }
    void setCaptionAlignment(Qt::Alignment alignment);

    QString Tag() const { return tag_; }
    void setTag(const QString& tag) { tag_ = tag; }

    // A panel whose caption must read at its own size (a screen's header,
    // a status line): where the caption does not fit the designed height,
    // the panel grows over what lies beside it (downward, or upward from
    // its designed bottom), to at most maxHeightTwips designed twips, and
    // goes back to its designed height once the caption fits. It never
    // draws its caption smaller: what its largest height does not hold is
    // left out, the last line ending in "…". Its parent must leave it the
    // room; raise it.
    enum class Growth { Downward, Upward };
    void setGrowsWithCaption(double maxHeightTwips, Growth growth = Growth::Downward);

signals:
    void Click();
    void DblClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void fitHeightToCaption();

    QString caption_;
    QString tag_;
    int floodPercent_ = 0;
    QColor backColor_;
    QColor foreColor_;
    QColor floodColor_;
    Qt::Alignment captionAlignment_ = Qt::AlignCenter;
    bool clickTakenByDoubleClick_ = false;
    double growLimitTwips_ = 0;  // 0: keeps its size
    Growth growth_ = Growth::Downward;
    int designedHeight_ = 0;     // pixels at 15 twips
    int designedBottom_ = 0;     // pixels at 15 twips, where it grows upward from
    bool fitting_ = false;
};

}  // namespace platform
