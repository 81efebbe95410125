/*
 * Supplies bodies for the pure virtual methods of the two interfaces, so that a derived class
 * writes only the calls it supports. Neither class holds state, and neither defines
 * QueryInterface, AddRef or Release, so both stay abstract until a derived class adds them.
 * Control reaches a body here just when the derived class has not overridden that method, and the
 * caller then gets a failed HRESULT rather than a silent success.
 */
#pragma once

// Every method of DirectComposition's device and visual answers E_NOTIMPL; a composition tree
// made of plain objects overrides what it keeps, and adds the IUnknown side.

#include "browser_plugin/webview2/adapter/webview2_sdk.h"

namespace qv::hooks {

// No body touches its out parameter, so after E_NOTIMPL a caller's pointer holds whatever it held
// before; test the HRESULT first. StandInDevice replaces Commit, CreateVisual,
// WaitForCommitCompletion and CheckDeviceState; the other Create methods keep failing there, so
// its tree has no surfaces, transforms, clips or animations.
class StubDCompositionDevice : public IDCompositionDevice {
 public:
  HRESULT STDMETHODCALLTYPE Commit() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WaitForCommitCompletion() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetFrameStatistics(DCOMPOSITION_FRAME_STATISTICS*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateTargetForHwnd(HWND, BOOL, IDCompositionTarget**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateVisual(IDCompositionVisual**) override { return E_NOTIMPL; }
  // The override keyword stops the build if a signature here differs from the SDK header's;
  // without it the interface's own method would stay pure.
  HRESULT STDMETHODCALLTYPE CreateSurface(UINT, UINT, DXGI_FORMAT, DXGI_ALPHA_MODE,
                                          IDCompositionSurface**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateVirtualSurface(UINT, UINT, DXGI_FORMAT, DXGI_ALPHA_MODE,
                                                 IDCompositionVirtualSurface**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateSurfaceFromHandle(HANDLE, IUnknown**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateSurfaceFromHwnd(HWND, IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateTranslateTransform(IDCompositionTranslateTransform**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateScaleTransform(IDCompositionScaleTransform**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateRotateTransform(IDCompositionRotateTransform**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateSkewTransform(IDCompositionSkewTransform**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateMatrixTransform(IDCompositionMatrixTransform**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateTransformGroup(IDCompositionTransform**, UINT,
                                                 IDCompositionTransform**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE
  CreateTranslateTransform3D(IDCompositionTranslateTransform3D**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateScaleTransform3D(IDCompositionScaleTransform3D**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateRotateTransform3D(IDCompositionRotateTransform3D**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateMatrixTransform3D(IDCompositionMatrixTransform3D**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateTransform3DGroup(IDCompositionTransform3D**, UINT,
                                                   IDCompositionTransform3D**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateEffectGroup(IDCompositionEffectGroup**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateRectangleClip(IDCompositionRectangleClip**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateAnimation(IDCompositionAnimation**) override { return E_NOTIMPL; }
  // Failing here is not the same as reporting an invalid device: the BOOL stays unwritten.
  HRESULT STDMETHODCALLTYPE CheckDeviceState(BOOL*) override { return E_NOTIMPL; }
};

// StandInVisual replaces the float offsets and the methods that change the child list. Content,
// clip, transform and effect still fail there, so a caller that checks results learns that they
// did nothing.
class StubDCompositionVisual : public IDCompositionVisual {
 public:
  // SetOffsetX, SetOffsetY, SetTransform and SetClip are overloaded. A derived class that
  // overrides one form hides the other from name lookup, so it needs a using declaration to keep
  // both callable, as StandInVisual has for the offsets.
  HRESULT STDMETHODCALLTYPE SetOffsetX(IDCompositionAnimation*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetOffsetX(float) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetOffsetY(IDCompositionAnimation*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetOffsetY(float) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetTransform(IDCompositionTransform*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetTransform(const D2D_MATRIX_3X2_F&) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetTransformParent(IDCompositionVisual*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetEffect(IDCompositionEffect*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE
  SetBitmapInterpolationMode(DCOMPOSITION_BITMAP_INTERPOLATION_MODE) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetBorderMode(DCOMPOSITION_BORDER_MODE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetClip(IDCompositionClip*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetClip(const D2D_RECT_F&) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetContent(IUnknown*) override { return E_NOTIMPL; }
  // The refused child gains no reference and no parent, so the caller has nothing to undo.
  HRESULT STDMETHODCALLTYPE AddVisual(IDCompositionVisual*, BOOL, IDCompositionVisual*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RemoveVisual(IDCompositionVisual*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveAllVisuals() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetCompositeMode(DCOMPOSITION_COMPOSITE_MODE) override {
    return E_NOTIMPL;
  }
};

}  // namespace qv::hooks
