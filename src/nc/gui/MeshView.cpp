// The shared OpenGL mesh view: upload on paint, Blinn shading, turntable camera input.
#include "nc/gui/MeshView.h"

#include <QLabel>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QWheelEvent>

#include <cstddef>

namespace qv {

namespace {

// Draws a mesh in an OpenGL 3.3 core widget and turns pointer input into camera moves. setMesh()
// stores the mesh and marks it pending; the copy into the buffers waits for paintGL(), where the
// context is current. initializeGL() builds the shaders and buffers and sets ready_, release()
// undoes that, and both can run again when the widget gets a new context. The camera and the mesh
// pointer survive such a change, and the pending flag has the next paint upload again. Two helper
// functions supply a placeholder where OpenGL is unavailable and the label for the figures.
QSurfaceFormat viewFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setSamples(4);
    return format;
}

// Positions and normals stay in model space; the fragment shader lights in model space too, so the
// light and the eye are uniforms there.
constexpr const char* vertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec4 colour;
uniform mat4 viewProjection;
out vec3 worldPosition;
out vec3 worldNormal;
out vec4 vertexColour;
void main() {
    worldPosition = position;
    worldNormal = normal;
    vertexColour = colour;
    gl_Position = viewProjection * vec4(position, 1.0);
}
)";

// towardsLight has to arrive as a unit vector, since the shader does not normalise it. The
// highlight is dropped where the face is turned from the light, and the output is opaque whatever
// the vertex alpha.
constexpr const char* fragmentShader = R"(#version 330 core
in vec3 worldPosition;
in vec3 worldNormal;
in vec4 vertexColour;
uniform vec3 towardsLight;
uniform vec3 eye;
uniform float ambient;
uniform float diffuse;
uniform float specular;
out vec4 fragmentColour;
void main() {
    vec3 n = normalize(worldNormal);
    // Both sides lit: a face seen from behind turns its normal towards the eye.
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(eye - worldPosition);
    float lambert = max(dot(n, towardsLight), 0.0);
    vec3 h = normalize(towardsLight + v);
    float shine = lambert > 0.0 ? pow(max(dot(n, h), 0.0), 32.0) : 0.0;
    vec3 lit = vertexColour.rgb * (ambient + diffuse * lambert) + vec3(specular * diffuse * shine);
    fragmentColour = vec4(min(lit, vec3(1.0)), 1.0);
}
)";

// QMatrix4x4 reads a float array row by row while Mat4 is stored by columns, so the result is
// transposed back.
QMatrix4x4 matrix(const Mat4& m) { return QMatrix4x4(m.data()).transposed(); }

}  // namespace

MeshView::MeshView(QWidget* parent) : QOpenGLWidget(parent) {
    // The format must be set before the widget is first shown, because the context is created from
    // it then.
    setFormat(viewFormat());
    setMinimumSize(200, 150);
}

// The context outlives this class's part of the object (~QOpenGLWidget destroys it): its signal must
// not reach release() once this destructor has run.
MeshView::~MeshView() {
    release();
    disconnect(contextConnection_);
}

// Tries a real context once and keeps the answer for the life of the process, so the first call
// must come after the application object exists.
bool MeshView::supported() {
    static const bool answer = [] {
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return false;
        QOpenGLContext context;
        context.setFormat(viewFormat());
        if (!context.create()) return false;
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        if (!surface.isValid() || !context.makeCurrent(&surface)) return false;
        // A driver may grant another version than the one requested, so the format actually
        // obtained is compared with 3.3.
        const QSurfaceFormat made = context.format();
        const bool ok = made.version() >= qMakePair(3, 3) && !context.isOpenGLES();
        context.doneCurrent();
        return ok;
    }();
    return answer;
}

// With frame false the camera stays where the user left it while the mesh is exchanged. A null
// mesh is allowed and leaves just the background.
void MeshView::setMesh(std::shared_ptr<const MeshBuffer> mesh, bool frame) {
    mesh_ = std::move(mesh);
    uploadPending_ = true;
    if (frame) viewHome();
    update();
}

void MeshView::viewHome() {
    if (mesh_) camera_.home(mesh_->min, mesh_->max);
    update();
}

void MeshView::viewTop() {
    if (mesh_) camera_.top(mesh_->min, mesh_->max);
    update();
}

void MeshView::initializeGL() {
    // Resolves the OpenGL functions for the current context; the gl calls below and in paintGL()
    // depend on it.
    initializeOpenGLFunctions();
    // A widget moved to another window gets a new context and is initialised again.
    disconnect(contextConnection_);
    // A direct connection runs release() inside the signal, while the old context still exists to
    // delete its objects.
    contextConnection_ =
        connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &MeshView::release, Qt::DirectConnection);
    program_ = std::make_unique<QOpenGLShaderProgram>();
    const bool built = program_->addShaderFromSourceCode(QOpenGLShader::Vertex, vertexShader) &&
                       program_->addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentShader) && program_->link();
    if (!built) {
        qWarning("MeshView: %s", qPrintable(program_->log()));
        // ready_ is not set on this path, so paintGL() stops after clearing the background.
        program_.reset();
        return;
    }
    vao_.create();
    // The vertex array records the attribute layout, the vertex buffer behind each attribute and
    // the index buffer, so both buffers are bound while it is bound. Drawing then needs the vertex
    // array alone.
    vao_.bind();
    vertexBuffer_.create();
    vertexBuffer_.bind();
    indexBuffer_.create();
    indexBuffer_.bind();
    const int stride = MeshBuffer::floatsPerVertex * static_cast<int>(sizeof(float));
    // With a vertex buffer bound, OpenGL takes this pointer argument as a byte offset: 3 floats
    // become 12.
    const auto offset = [](int floats) { return reinterpret_cast<const void*>(static_cast<std::size_t>(floats) * sizeof(float)); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, offset(MeshBuffer::positionOffset));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, offset(MeshBuffer::normalOffset));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, offset(MeshBuffer::colourOffset));
    vao_.release();
    ready_ = true;
    // The new buffers are empty, so a mesh uploaded to an earlier context has to be sent again.
    uploadPending_ = true;
}

// The ready_ test makes a second call do nothing, as when the destructor follows the context's own
// signal. The objects can be deleted only with their context current.
void MeshView::release() {
    if (!ready_) return;
    makeCurrent();
    vao_.destroy();
    vertexBuffer_.destroy();
    indexBuffer_.destroy();
    program_.reset();
    ready_ = false;
    doneCurrent();
}

void MeshView::paintGL() {
    glClearColor(background[0], background[1], background[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!ready_) return;
    if (uploadPending_) {
        vao_.bind();
        vertexBuffer_.bind();
        indexBuffer_.bind();
        // Zeroed first so that a null or empty mesh removes the previous picture, even though the
        // buffers keep their old data.
        indexCount_ = 0;
        if (mesh_ && !mesh_->empty()) {
            vertexBuffer_.allocate(mesh_->vertices.data(), static_cast<int>(mesh_->vertices.size() * sizeof(float)));
            indexBuffer_.allocate(mesh_->indices.data(),
                                  static_cast<int>(mesh_->indices.size() * sizeof(std::uint32_t)));
            indexCount_ = static_cast<GLsizei>(mesh_->indices.size());
        }
        vao_.release();
        uploadPending_ = false;
    }
    if (indexCount_ == 0) return;
    glEnable(GL_DEPTH_TEST);
    // Both sides are drawn, matching the shader, which turns the normal of a back face towards the
    // eye.
    glDisable(GL_CULL_FACE);
    const double aspect = height() > 0 ? static_cast<double>(width()) / height() : 1;
    program_->bind();
    // The view matrix stands on the right because it acts on the vertex first.
    program_->setUniformValue("viewProjection",
                              matrix(camera_.projectionMatrix(aspect)) * matrix(camera_.viewMatrix()));
    const Vec3 eye = camera_.eye();
    program_->setUniformValue("eye", QVector3D(static_cast<float>(eye.x), static_cast<float>(eye.y),
                                               static_cast<float>(eye.z)));
    // lightDirection is the way the light travels; it is negated and brought to unit length as the
    // shader expects.
    program_->setUniformValue("towardsLight",
                              QVector3D(static_cast<float>(-lightDirection.x), static_cast<float>(-lightDirection.y),
                                        static_cast<float>(-lightDirection.z))
                                  .normalized());
    program_->setUniformValue("ambient", ambient);
    program_->setUniformValue("diffuse", diffuse);
    program_->setUniformValue("specular", specular);
    vao_.bind();
    // The null pointer means offset 0 in the index buffer recorded by the vertex array.
    glDrawElements(GL_TRIANGLES, indexCount_, GL_UNSIGNED_INT, nullptr);
    vao_.release();
    program_->release();
}

void MeshView::mousePressEvent(QMouseEvent* event) {
    // The first move of a drag is measured from here, not from where the previous drag ended.
    lastPointer_ = event->position();
    event->accept();
}

void MeshView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPointF delta = event->position() - lastPointer_;
    lastPointer_ = event->position();
    // Alt is read on each move, so pressing it in the middle of a drag switches from orbiting to
    // panning.
    if (event->modifiers() & Qt::AltModifier)
        camera_.pan(delta.x(), delta.y(), height());
    else
        camera_.orbit(delta.x(), delta.y());
    update();
}

void MeshView::wheelEvent(QWheelEvent* event) {
    // One notch of a common wheel reports 120. Finer devices send less, so a delta of 30 zooms by
    // a quarter step; a purely horizontal scroll gives 0 and leaves the camera alone.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) {
        camera_.zoom(steps);
        update();
    }
    event->accept();
}

// `view` is null when the placeholder is returned, so callers must test it before use. Either
// widget belongs to the given parent.
QWidget* meshViewOrPlaceholder(QWidget* parent, MeshView*& view) {
    view = nullptr;
    if (MeshView::supported()) {
        view = new MeshView(parent);
        return view;
    }
    auto* area = new QWidget(parent);
    QPalette dark = area->palette();
    dark.setColor(QPalette::Window,
                  QColor::fromRgbF(MeshView::background[0], MeshView::background[1], MeshView::background[2]));
    area->setPalette(dark);
    area->setAutoFillBackground(true);
    return area;
}

QLabel* figuresLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    // Plain text keeps a title or message containing `<` from being read as markup, and line feeds
    // still break the lines.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    label->setFont(small);
    QPalette secondary = label->palette();
    // Fades the theme's own text colour instead of fixing a grey, so the label suits light and
    // dark palettes.
    QColor grey = secondary.color(QPalette::WindowText);
    grey.setAlphaF(0.65f);
    secondary.setColor(QPalette::WindowText, grey);
    label->setPalette(secondary);
    return label;
}

}  // namespace qv
