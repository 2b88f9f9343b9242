#include "app/FontList.h"
#include "platform/Application.h"

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TMainForm w;
    w.show();
    return app.exec();
}
