// The one OpenGL view of the 3D windows (stock preview, part, 3D machining): draws one lit triangle mesh
// and lets the user orbit, pan and zoom it with a turntable camera.
#pragma once

#include <memory>

#include <QOpenGLBuffer>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVertexArrayObject>
#include <QOpenGLWidget>

#include "nc/MeshBuffer.h"
#include "nc/TurntableCamera.h"

class QLabel;
class QOpenGLShaderProgram;

namespace qv {

// How to use it:
// - Create it only when supported() is true (the offscreen platform has no OpenGL; a window shows
//   something else there and never touches GL).
// - setMesh() with a MeshBuffer built on a worker; the GUI thread only uploads it at the next paint.
//   frame = true points the camera at it from "Dom" (the first mesh of a window); false keeps the view.
// - viewHome() / viewTop() frame the current mesh; camera() is the camera itself.
// - grabFramebuffer() (QOpenGLWidget) renders and returns the picture.
// Drawing: OpenGL 3.3 core, 4× multisampling, depth test, no culling; vertex colours lit by an ambient
// light of 0.38 and one white directional light of 0.9 (Blinn, specular grey 0.15, both sides lit) over
// the background (0.07, 0.09, 0.12). Input: drag orbits about Z, Alt + drag pans, the wheel zooms.
class MeshView final : public QOpenGLWidget, protected QOpenGLFunctions_3_3_Core {
    Q_OBJECT
public:
    // The direction the light travels in (unit, model space: from above, front right, towards back left).
    static constexpr Vec3 lightDirection{-0.343, -0.736, -0.584};
    static constexpr float ambient = 0.38f;
    static constexpr float diffuse = 0.9f;
    static constexpr float specular = 0.15f;
    static constexpr float background[3] = {0.07f, 0.09f, 0.12f};

    explicit MeshView(QWidget* parent = nullptr);
    ~MeshView() override;

    // Whether this platform gives an OpenGL 3.3 core context (asked once per process).
    static bool supported();

    void setMesh(std::shared_ptr<const MeshBuffer> mesh, bool frame);
    const std::shared_ptr<const MeshBuffer>& mesh() const { return mesh_; }
    TurntableCamera& camera() { return camera_; }
    void viewHome();
    void viewTop();

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void release();

    std::shared_ptr<const MeshBuffer> mesh_;
    bool uploadPending_ = false;
    GLsizei indexCount_ = 0;
    TurntableCamera camera_;
    QPointF lastPointer_;
    std::unique_ptr<QOpenGLShaderProgram> program_;
    QOpenGLVertexArrayObject vao_;
    QOpenGLBuffer vertexBuffer_{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer indexBuffer_{QOpenGLBuffer::IndexBuffer};
    bool ready_ = false;
    QMetaObject::Connection contextConnection_;  // the context's aboutToBeDestroyed to release()
};

// The view of a 3D window: a MeshView when this platform has OpenGL (also put in view), else a plain area
// of the view's background colour (view stays null).
QWidget* meshViewOrPlaceholder(QWidget* parent, MeshView*& view);

// The small grey wrapping label of a 3D window's figures and messages, selectable.
QLabel* figuresLabel(QWidget* parent);

}  // namespace qv
