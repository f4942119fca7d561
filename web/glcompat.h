// SPDX-License-Identifier: MIT
// OpenGL 1.1 calls the browser's GL emulation lacks or gets wrong, redone over it.
// The web build force-includes this header into every show source, so the show's own
// calls reach these functions; glcompat.cpp alone calls the emulation directly.
#pragma once
#include <GL/gl.h>
#include <GL/glu.h>

// The gaps this layer fills. Each can be left open (the call goes to the emulation
// unchanged, or does nothing where the emulation has no such call) so that a test can
// show what the fill changes in the picture.
enum CompatGap : unsigned {
    gapPolygon = 1u << 0,        // glBegin(GL_POLYGON): drawn as a triangle fan
    gapTextureFormat = 1u << 1,  // glTexImage2D internal formats 1 to 4: the pixel format
    gapLookAt = 1u << 2,         // gluLookAt: the viewing matrix multiplied on
    gapCurrentColor = 1u << 3,   // glGetFloatv(GL_CURRENT_COLOR): the last glColor
    gapHint = 1u << 4,           // glHint: ignored instead of leaving GL_INVALID_ENUM
    gapAmbientDiffuse = 1u << 5, // glMaterialfv(GL_AMBIENT_AND_DIFFUSE): both set
    gapLightModel = 1u << 6,     // glLightModeli: kept, without an error
    gapFlatShading = 1u << 7,    // glShadeModel(GL_FLAT): one normal per triangle
    gapSphereMap = 1u << 8,      // sphere-map texture coordinates, per vertex
    gapDisplayLists = 1u << 9,   // display lists of glDrawElements with any index type
    gapAttributes = 1u << 10,    // glPushAttrib/glPopAttrib and the client-side pair
    gapReadRgb = 1u << 11,       // glReadPixels with GL_RGB
    gapAll = (1u << 12) - 1,
};

// The gaps being filled (gapAll after start-up).
unsigned compatFilledGaps();
// Fills exactly the gaps in `mask`; the others are left to the emulation. The state the
// layer keeps (attribute stacks, lists) is dropped, so call it before any GL set-up.
void compatSetFilledGaps(unsigned mask);

void compatBegin(GLenum mode);
void compatEnable(GLenum cap);
void compatDisable(GLenum cap);
void compatColor3f(GLfloat r, GLfloat g, GLfloat b);
void compatColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void compatClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a);
void compatBlendFunc(GLenum source, GLenum destination);
void compatDepthFunc(GLenum func);
void compatMatrixMode(GLenum mode);
void compatViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void compatBindTexture(GLenum target, GLuint texture);
void compatTexEnvi(GLenum target, GLenum pname, GLint param);
void compatShadeModel(GLenum mode);
void compatTexGeni(GLenum coord, GLenum pname, GLint param);
void compatLightModeli(GLenum pname, GLint param);
void compatMaterialfv(GLenum face, GLenum pname, const GLfloat* params);
void compatHint(GLenum target, GLenum mode);
void compatTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                      GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels);
void compatGetFloatv(GLenum pname, GLfloat* params);
void compatPushAttrib(GLbitfield mask);
void compatPopAttrib();
void compatPushClientAttrib(GLbitfield mask);
void compatPopClientAttrib();
void compatPixelStorei(GLenum pname, GLint param);
void compatReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                      void* pixels);
void compatEnableClientState(GLenum array);
void compatDisableClientState(GLenum array);
void compatVertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
void compatNormalPointer(GLenum type, GLsizei stride, const void* pointer);
void compatTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
void compatDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
GLuint compatGenLists(GLsizei range);
void compatNewList(GLuint list, GLenum mode);
void compatEndList();
void compatCallList(GLuint list);
void compatDeleteLists(GLuint list, GLsizei range);
void compatLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
                  GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ);

#ifndef SIGNALRED_GLCOMPAT_IMPLEMENTATION
#define glBegin compatBegin
#define glEnable compatEnable
#define glDisable compatDisable
#define glColor3f compatColor3f
#define glColor4f compatColor4f
#define glClearColor compatClearColor
#define glBlendFunc compatBlendFunc
#define glDepthFunc compatDepthFunc
#define glMatrixMode compatMatrixMode
#define glViewport compatViewport
#define glBindTexture compatBindTexture
#define glTexEnvi compatTexEnvi
#define glShadeModel compatShadeModel
#define glTexGeni compatTexGeni
#define glLightModeli compatLightModeli
#define glMaterialfv compatMaterialfv
#define glHint compatHint
#define glTexImage2D compatTexImage2D
#define glGetFloatv compatGetFloatv
#define glPushAttrib compatPushAttrib
#define glPopAttrib compatPopAttrib
#define glPushClientAttrib compatPushClientAttrib
#define glPopClientAttrib compatPopClientAttrib
#define glPixelStorei compatPixelStorei
#define glReadPixels compatReadPixels
#define glEnableClientState compatEnableClientState
#define glDisableClientState compatDisableClientState
#define glVertexPointer compatVertexPointer
#define glNormalPointer compatNormalPointer
#define glTexCoordPointer compatTexCoordPointer
#define glDrawElements compatDrawElements
#define glGenLists compatGenLists
#define glNewList compatNewList
#define glEndList compatEndList
#define glCallList compatCallList
#define glDeleteLists compatDeleteLists
#define gluLookAt compatLookAt
#endif
