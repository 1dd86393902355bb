// SPDX-License-Identifier: LGPL-2.1-or-later
// The Corvale window: every control of the tag tutorial on one flat layer, Layer3D1, that sits in
// a 3D scene and turns about its vertical axis and moves away and back when a tag is loaded. The
// controls carry the names the tutorial gives them (objectName); CorvaleWindow.cpp finds them by these
// names and runs what they do through the tutorial logic shared with Tagbench.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window

Window {
    id: form
    objectName: "Form1"
    title: "Tagwell Tutorial FireMonkey"
    width: 1100
    height: 760
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    color: "#202830"  // the scene behind the layer
    visible: true

    // Starts the load animation and returns at once.
    function animateLayer() { loadAnimation.restart() }

    Item {
        id: layer
        objectName: "Layer3D1"
        anchors.fill: parent

        // The layer's turn about its vertical axis (degrees) and its position on the depth axis
        // (pixels away from the viewer; 0 is the screen plane).
        property real rotationAngle: 0
        property real depth: 0
        readonly property bool animating: loadAnimation.running
        // Distance of the eye from the screen plane: the perspective's strength.
        readonly property real eyeDistance: 1200

        // One projective matrix: turn about the vertical centre line, move along the depth axis,
        // project onto the screen plane seen from eyeDistance. Only x, y and w are touched, so the
        // flat layer stays at z 0 for the scene graph (as QML's own Rotation does).
        transform: Matrix4x4 {
            matrix: {
                const a = layer.rotationAngle * Math.PI / 180
                const s = Math.sin(a) / layer.eyeDistance
                const c = Math.cos(a)
                const k = 1 + layer.depth / layer.eyeDistance
                const cx = layer.width / 2
                const cy = layer.height / 2
                const w0 = k - s * cx
                return Qt.matrix4x4(cx * s + c, 0, 0, cx * w0 - c * cx,
                                    cy * s, 1, 0, cy * w0 - cy,
                                    0, 0, 1, 0,
                                    s, 0, 0, w0)
            }
        }

        ParallelAnimation {
            id: loadAnimation
            NumberAnimation {
                target: layer; property: "rotationAngle"; from: 0; to: 360; duration: 2000
                easing.type: Easing.InOutBack  // in and out with a slight overshoot
            }
            NumberAnimation { target: layer; property: "depth"; to: 500; duration: 1000 }
            SequentialAnimation {
                PauseAnimation { duration: 1000 }
                NumberAnimation { target: layer; property: "depth"; to: 0; duration: 1000 }
            }
        }

        Rectangle {
            anchors.fill: parent
            color: "#eff0f1"
            border.color: "#8090a0"
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 8
            spacing: 6

            RowLayout {
                Label { text: "File name:" }
                TextField { objectName: "Edit1"; Layout.fillWidth: true }
                Button { objectName: "Button1"; text: "Select..." }
            }

            TabBar {
                id: tabs
                objectName: "TabControl1"
                TabButton { objectName: "TabItem1"; text: "ID3v1"; width: implicitWidth + 30 }
                TabButton { objectName: "TabItem2"; text: "ID3v2"; width: implicitWidth + 30 }
            }

            StackLayout {
                currentIndex: tabs.currentIndex
                Layout.fillWidth: true
                Layout.fillHeight: true

                // ---- ID3v1 ----
                Item {
                    GroupBox {
                        title: "ID3v1:"
                        width: 460
                        GridLayout {
                            anchors.fill: parent
                            columns: 2
                            Label { text: "Title:" }
                            TextField { objectName: "Edit2"; Layout.fillWidth: true }
                            Label { text: "Artist:" }
                            TextField { objectName: "Edit3"; Layout.fillWidth: true }
                            Label { text: "Album:" }
                            TextField { objectName: "Edit4"; Layout.fillWidth: true }
                            Label { text: "Year:" }
                            TextField { objectName: "Edit5"; Layout.fillWidth: true }
                            Label { text: "Comment:" }
                            TextField { objectName: "Edit6"; Layout.fillWidth: true }
                            Label { text: "Genre:" }
                            ComboBox {
                                id: genreList
                                objectName: "ComboBox2"
                                Layout.fillWidth: true
                                currentIndex: -1
                                // A drop-down list with 32 rows visible.
                                popup.height: Math.min(popup.contentItem.implicitHeight,
                                                       32 * (genreList.implicitHeight - 4)) + 2
                            }
                            Label { text: "Track:" }
                            TextField { objectName: "Edit7"; Layout.fillWidth: true }
                            RowLayout {
                                Layout.columnSpan: 2
                                Button { objectName: "Button2"; text: "Load" }
                                Button { objectName: "Button3"; text: "Save" }
                                Button { objectName: "Button4"; text: "Remove" }
                            }
                        }
                    }
                }

                // ---- ID3v2 ----
                ColumnLayout {
                    spacing: 4
                    GroupBox {
                        title: "ID3v2:"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        GridLayout {
                            anchors.fill: parent
                            columns: 3
                            columnSpacing: 8
                            rowSpacing: 4

                            RowLayout {
                                Layout.columnSpan: 3
                                Button { objectName: "Button5"; text: "Load" }
                                Button { objectName: "Button6"; text: "Save" }
                                Button { objectName: "Button7"; text: "Remove" }
                            }

                            // Left: tag attributes and information.
                            ColumnLayout {
                                Layout.alignment: Qt.AlignTop
                                Layout.preferredWidth: 330
                                GroupBox {
                                    title: "Tag Attributes:"
                                    Layout.fillWidth: true
                                    GridLayout {
                                        columns: 2
                                        Label { text: "Tag version:" }
                                        Label { objectName: "Label10"; text: "unknown" }
                                        CheckBox { objectName: "CheckBoxUnsynchronised"; text: "Unsynchronised" }
                                        CheckBox { objectName: "CheckBoxExtendedHeader"; text: "Extended header" }
                                        CheckBox { objectName: "CheckBoxExperimental"; text: "Experimental" }
                                        CheckBox { objectName: "CheckBoxCRCPresent"; text: "CRC present" }
                                    }
                                }
                                GroupBox {
                                    title: "Information:"
                                    Layout.fillWidth: true
                                    GridLayout {
                                        anchors.fill: parent
                                        columns: 2
                                        rowSpacing: 2
                                        Label { text: "Title:" }
                                        TextField { objectName: "Edit9"; Layout.fillWidth: true }
                                        Label { text: "Artist:" }
                                        TextField { objectName: "Edit10"; Layout.fillWidth: true }
                                        Label { text: "Album:" }
                                        TextField { objectName: "Edit11"; Layout.fillWidth: true }
                                        Label { text: "Year:" }
                                        TextField { objectName: "Edit12"; Layout.fillWidth: true }
                                        Label { text: "Genre:" }
                                        TextField { objectName: "Edit13"; Layout.fillWidth: true }
                                        Label { text: "URL:" }
                                        TextField { objectName: "Edit14"; Layout.fillWidth: true }
                                        Label { text: "TDRC:" }
                                        TextField { objectName: "Edit15"; Layout.fillWidth: true; readOnly: true }
                                        Label { text: "Track:" }
                                        TextField { objectName: "Edit16"; Layout.fillWidth: true }
                                    }
                                }
                            }

                            // Middle: lyrics and comment.
                            ColumnLayout {
                                Layout.alignment: Qt.AlignTop
                                Layout.preferredWidth: 330
                                GroupBox {
                                    title: "Lyrics:"
                                    Layout.fillWidth: true
                                    GridLayout {
                                        anchors.fill: parent
                                        columns: 2
                                        Label { text: "Language ID:" }
                                        TextField { objectName: "Edit17"; Layout.fillWidth: true }
                                        Label { text: "Description:" }
                                        TextField { objectName: "Edit18"; Layout.fillWidth: true }
                                        TextArea {
                                            objectName: "Memo1"
                                            Layout.columnSpan: 2
                                            Layout.fillWidth: true
                                            Layout.preferredHeight: 70
                                            background: Rectangle { color: "white"; border.color: "#a0a0a0" }
                                        }
                                    }
                                }
                                GroupBox {
                                    title: "Comment:"
                                    Layout.fillWidth: true
                                    GridLayout {
                                        anchors.fill: parent
                                        columns: 2
                                        TextArea {
                                            objectName: "Memo2"
                                            Layout.columnSpan: 2
                                            Layout.fillWidth: true
                                            Layout.preferredHeight: 70
                                            background: Rectangle { color: "white"; border.color: "#a0a0a0" }
                                        }
                                        Label { text: "Language ID:" }
                                        TextField { objectName: "Edit19"; Layout.fillWidth: true }
                                        Label { text: "Description:" }
                                        TextField { objectName: "Edit20"; Layout.fillWidth: true }
                                    }
                                }
                            }

                            // Right: the album cover picture.
                            GroupBox {
                                title: "Album Cover Picture:"
                                Layout.alignment: Qt.AlignTop
                                Layout.fillWidth: true
                                GridLayout {
                                    anchors.fill: parent
                                    columns: 2
                                    Rectangle {
                                        Layout.rowSpan: 4
                                        width: 150
                                        height: 150
                                        color: "white"  // a cleared picture is white
                                        border.color: "#a0a0a0"
                                        Image {
                                            objectName: "ImageControl1"
                                            anchors.fill: parent
                                            anchors.margins: 1
                                            fillMode: Image.PreserveAspectFit
                                            cache: false
                                        }
                                    }
                                    Button { objectName: "Button8"; text: "Get first APIC stream into TPicture..."; Layout.fillWidth: true }
                                    Button { objectName: "Button9"; text: "Delete this APIC"; Layout.fillWidth: true }
                                    Button { objectName: "Button10"; text: "Save APIC to file..."; Layout.fillWidth: true }
                                    Button { objectName: "Button11"; text: "Add APIC from file..."; Layout.fillWidth: true }
                                    RowLayout {
                                        Button { objectName: "Button16"; text: "<"; implicitWidth: 40 }
                                        Button { objectName: "Button17"; text: ">"; implicitWidth: 40 }
                                    }
                                    RowLayout {
                                        Label { text: "Type:" }
                                        Label { objectName: "Label24"; text: "unknown" }
                                    }
                                    Label { text: "APIC Description:" }
                                    TextField { objectName: "Edit21"; text: "Description"; Layout.fillWidth: true }
                                }
                            }

                            // Bottom: every frame.
                            GroupBox {
                                title: "All Frames:"
                                Layout.columnSpan: 3
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                RowLayout {
                                    anchors.fill: parent
                                    GridLayout {
                                        Layout.alignment: Qt.AlignTop
                                        columns: 2
                                        rowSpacing: 1
                                        Label { text: "Frame:" }
                                        ComboBox { objectName: "ComboBox1"; implicitWidth: 110 }
                                        Label { text: "Size:" }
                                        Label { objectName: "LabelSize"; text: "unknown" }
                                        Label { text: "Tag alter preservation:" }
                                        Label { objectName: "LabelTagAlterPreservation"; text: "unknown" }
                                        Label { text: "File alter preservation:" }
                                        Label { objectName: "LabelFileAlterPreservation"; text: "unknown" }
                                        Label { text: "Read only:" }
                                        Label { objectName: "LabelReadOnly"; text: "unknown" }
                                        Label { text: "Grouping identity:" }
                                        Label { objectName: "LabelGroupingIdentity"; text: "unknown" }
                                        Label { text: "Compressed:" }
                                        Label { objectName: "LabelCompressed"; text: "unknown" }
                                        Label { text: "Encrypted:" }
                                        Label { objectName: "LabelEncrypted"; text: "unknown" }
                                        Label { text: "Unsynchronised:" }
                                        Label { objectName: "LabelUnsynchronised"; text: "unknown" }
                                        Label { text: "Data length indicator:" }
                                        Label { objectName: "LabelDataLengthIndicator"; text: "unknown" }
                                    }
                                    ScrollView {
                                        Layout.fillWidth: true
                                        Layout.fillHeight: true
                                        TextArea {
                                            objectName: "Memo3"
                                            readOnly: true
                                            wrapMode: TextEdit.NoWrap
                                            font.family: "monospace"
                                            background: Rectangle { color: "white"; border.color: "#a0a0a0" }
                                        }
                                    }
                                    ColumnLayout {
                                        Layout.alignment: Qt.AlignTop
                                        Button { objectName: "Button12"; text: "Compress"; Layout.fillWidth: true }
                                        Button { objectName: "Button13"; text: "DeCompress"; Layout.fillWidth: true }
                                        Button { objectName: "Button14"; text: "Apply Unsynchronisation"; Layout.fillWidth: true }
                                        Button { objectName: "Button15"; text: "Remove Unsynchronisation"; Layout.fillWidth: true }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
